variable "cidr" {
  type = string
}

resource "aws_vpc" "this" {
  cidr_block = var.cidr
}

module "public" {
  source = "../subnet"
  vpc_id = aws_vpc.this.id
  cidr   = cidrsubnet(var.cidr, 8, 0)
}

module "private" {
  source = "../subnet"
  vpc_id = aws_vpc.this.id
  cidr   = cidrsubnet(var.cidr, 8, 1)
}
