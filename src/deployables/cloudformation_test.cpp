/*
 * Runs Serverless Framework and CloudFormation or SAM documents through ReadYAML and compares the
 * definitions, their evidence and their references; LocalBuildRef is also tested on its own.
 * Evidence lines come from a text search for the first occurrence of a key, not from the position
 * of the YAML node. Several expected line numbers therefore belong to another resource than the
 * one described, and moving lines in a template changes them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deployables/readers.h"
#include "deployables/yaml_frame.h"

namespace tovrik::deployables::internal {
namespace {

// "kind=value(qualification)@line" of each reference.
std::vector<std::string> Refs(const Definition& d) {
  std::vector<std::string> out;
  for (const Reference& r : d.References) {
    out.push_back(r.Kind + "=" + r.Value + "(" + r.Qualification + ")@" + std::to_string(r.Evidence.Line));
  }
  return out;
}

// One service gives one definition, with its functions listed as evidence in sorted order, so
// "create" comes before "list" although the file has them the other way round. The numeric key 7
// adds no evidence. Of the two embedded resources only the SAM function's CodeUri becomes a
// reference; the value "never-read" must not appear.
TEST(Serverless, ServiceDefinition) {
  const std::string content =
      "service: orders\n"              // 1
      "provider:\n"                    // 2
      "  name: aws\n"                  // 3
      "  runtime: nodejs18.x\n"        // 4
      "functions:\n"                   // 5
      "  list:\n"                      // 6
      "    handler: list.handler\n"    // 7
      "  create:\n"                    // 8
      "    handler: create.handler\n"  // 9
      "  7: {}\n"                      // 10
      "Resources:\n"                   // 11
      "  Sam:\n"                       // 12
      "    Type: AWS::Serverless::Function\n"
      "    Properties: {CodeUri: src/sam/}\n"
      "  Lambda:\n"
      "    Type: AWS::Lambda::Function\n"
      "    Properties: {CodeUri: never-read}\n";
  ReadResult r = ReadYAML("svc/serverless.yml", content);
  ASSERT_EQ(r.definitions.size(), 1u);
  const Definition& d = r.definitions[0];
  EXPECT_EQ(d.Kind, "service");
  EXPECT_EQ(d.Provider, "serverless-framework");
  EXPECT_EQ(d.Name, "orders");
  EXPECT_EQ(d.Coverage, "qualified");
  std::vector<std::string> evidence;
  for (const Evidence& e : d.Evidence) {
    evidence.push_back(e.Field + "=" + e.Value + "@" + std::to_string(e.Line) + "/" + e.Basis);
  }
  // "list:" first stands inside "  list:"; "create:" likewise. The function lines are those of the key and ":".
  EXPECT_EQ(evidence,
            (std::vector<std::string>{"service=orders@1/serverless-field", "function=create@8/serverless-functions-map",
                                      "function=list@6/serverless-functions-map"}));
  EXPECT_EQ(Refs(d), (std::vector<std::string>{"cloud_provider=aws(external)@2", "code_uri=src/sam/(local)@14"}));
  // The field names the nested key, yet the line expected above is 2, where "provider:" stands,
  // and not 3, where the name is written.
  EXPECT_EQ(d.References[0].Evidence.Field, "provider.name");

  struct Row {
    std::string content;
    bool recognised;
  };
  // The service must be a string, though it may be empty; a mapping is not recognised, nor is a
  // provider without a service. In the last row the provider is a plain string and the functions
  // are a list, so neither contributes anything.
  for (const Row& row : std::vector<Row>{{"service: {name: orders}\n", false},
                                         {"service: ''\n", true},
                                         {"provider: aws\n", false},
                                         {"service: x\nprovider: aws\nfunctions: [a]\n", true}}) {
    ReadResult other = ReadYAML("serverless.yaml", row.content);
    EXPECT_EQ(other.recognised, row.recognised) << row.content;
    if (row.recognised) {
      ASSERT_EQ(other.definitions.size(), 1u);
      EXPECT_TRUE(other.definitions[0].References.empty());
      // Only the evidence for the service itself is left.
      EXPECT_EQ(other.definitions[0].Evidence.size(), 1u);
    }
  }
}

// Covers each resource class, the forms a CodeUri can take, and entries that must be skipped
// without spoiling the rest of the template.
TEST(CloudFormation, ResourcesOfATemplate) {
  const std::string content =
      "AWSTemplateFormatVersion: '2010-09-09'\n"           // 1
      "Transform: AWS::Serverless-2016-10-31\n"            // 2
      "Resources:\n"                                       // 3
      "  Bucket:\n"                                        // 4
      "    Properties: {ContentType: text/plain}\n"        // 5
      "    Type: AWS::S3::Bucket\n"                        // 6
      "  Role: {Type: 'AWS::IAM::Role'}\n"                 // 7
      "  Fn:\n"                                            // 8
      "    Type: AWS::Lambda::Function\n"                  // 9
      "    Properties: {Code: {S3Bucket: !Ref Bucket}}\n"  // 10
      "  Orders:\n"                                        // 11
      "    Type: AWS::Serverless::Function\n"              // 12
      "    Properties:\n"                                  // 13
      "      CodeUri: src/orders/\n"                       // 14
      "      Environment: {Variables: {T: !Sub '${AWS::StackName}-t'}}\n"
      "  Packaged:\n"
      "    Type: AWS::Serverless::Function\n"
      "    Properties: {CodeUri: 's3://robot:s3cr3t@artifacts/orders.zip?versionId=s3cr3t'}\n"
      "  Up:\n"
      "    Type: AWS::Serverless::Function\n"
      "    Properties: {CodeUri: ../shared}\n"
      "  Abs:\n"
      "    Type: AWS::Serverless::Function\n"
      "    Properties: {CodeUri: /opt/code}\n"
      "  Sub:\n"
      "    Type: AWS::Serverless::Function\n"
      "    Properties: {CodeUri: !Sub '${CodeBucket}'}\n"
      "  Mapped:\n"
      "    Type: AWS::Serverless::Function\n"
      "    Properties: {CodeUri: {Bucket: b, Key: k}, ImageUri: img}\n"
      "  Task: {Type: AWS::ECS::TaskDefinition}\n"
      "  Batch: {Type: AWS::Batch::JobDefinition}\n"
      "  Runner: {Type: AWS::AppRunner::Service}\n"
      "  NoType: {Properties: {}}\n"
      "  EmptyType: {Type: ''}\n"
      "  Scalar: 3\n";
  ReadResult r = ReadYAML("template.yaml", content);
  EXPECT_FALSE(r.error) << r.error.message();
  std::vector<std::string> got;
  for (const Definition& d : r.definitions) {
    EXPECT_EQ(d.Provider, "cloudformation");
    EXPECT_EQ(d.Coverage, "qualified");
    ASSERT_EQ(d.Evidence.size(), 1u);
    EXPECT_EQ(d.Evidence[0].Field, "Type");
    EXPECT_EQ(d.Evidence[0].Line, 5);  // the first "Type:", inside ContentType:
    EXPECT_EQ(d.Evidence[0].Basis, "cloudformation-resource");
    std::string line = d.Kind + ":" + d.Name;
    for (const std::string& ref : Refs(d)) line += " " + ref;
    got.push_back(line);
  }
  EXPECT_EQ(got, (std::vector<std::string>{
                     "function:Abs code_uri=/opt/code(unresolved)@14",
                     "container_task:Batch",
                     "infrastructure:Bucket",
                     "function:Fn",
                     "function:Mapped",
                     "function:Orders code_uri=src/orders/(local)@14",
                     "function:Packaged code_uri=s3://artifacts/orders.zip(external)@14",
                     "infrastructure:Role",
                     "container_task:Runner",
                     "function:Sub code_uri=${CodeBucket}(unresolved)@14",
                     "container_task:Task",
                     "function:Up code_uri=../shared(unresolved)@14",
                 }));
  // Resources that is not a mapping gives nothing; a template that is a JSON file is not a YAML candidate at all.
  for (std::string_view other : {"Resources: [a]\n", "Resources: 3\n", "Resources: {}\n"}) {
    // A list or a number is no mapping, and the empty mapping has no keys to loop over. No
    // definition is made in any of these cases, so the document stays unrecognised.
    ReadResult none = ReadYAML("template.yaml", std::string(other));
    EXPECT_FALSE(none.recognised) << other;
    EXPECT_TRUE(none.definitions.empty());
  }
}

TEST(CloudFormation, LocalBuildRef) {
  struct Row {
    std::string value, kept, qualification;
  };
  const std::vector<Row> rows = {
      {"src/", "src/", "local"},
      {".", ".", "local"},
      {"a/../../b", "a/../../b", "unresolved"},
      {"C:/code", "C:/code", "unresolved"},
      {"src\\win", "src\\win", "unresolved"},
      {"s3://bucket/key.zip", "s3://bucket/key.zip", "external"},
      {"https://u:p@host/code.zip?sig=x#f", "https://host/code.zip", "external"},
      {"s3://${Bucket}/key", "s3://${Bucket}/key", "unresolved"},
  };
  for (const Row& row : rows) {
    Reference r = LocalBuildRef("CodeUri", row.value, "a: 1\nCodeUri: x\n", "sam-function-code-uri");
    // LocalBuildRef uses the field name as the kind; AddSamCodeUri replaces it with "code_uri"
    // afterwards, which is what the template tests see.
    EXPECT_EQ(r.Kind, "CodeUri");
    EXPECT_EQ(r.Value, row.kept) << row.value;
    EXPECT_EQ(r.Qualification, row.qualification) << row.value;
    EXPECT_EQ(r.Evidence.Field, "CodeUri");
    // The evidence repeats the stripped value, so credentials removed from the reference do not
    // come back through its evidence.
    EXPECT_EQ(r.Evidence.Value, row.kept);
    EXPECT_EQ(r.Evidence.Line, 2);
    EXPECT_EQ(r.Evidence.Basis, "sam-function-code-uri");
  }
}

}  // namespace
}  // namespace tovrik::deployables::internal
