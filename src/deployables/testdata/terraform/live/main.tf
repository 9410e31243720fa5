terraform {
  required_version = ">= 1.5"
}

provider "aws" {
  region = "eu-west-1"
}

provider "aws" {
  alias  = "us"
  region = "us-east-1"
}

module "network" {
  source = "./modules/network"

  cidr = "10.0.0.0/16"
}

module "dns" {
  source    = "../shared/dns" # the zone all stages share
  providers = { aws = aws.us }
  zone      = "shop.example.com"
}

data "aws_caller_identity" "current" {}

resource "aws_s3_bucket" "logs" {
  bucket = "shop-logs-${data.aws_caller_identity.current.account_id}"
}
