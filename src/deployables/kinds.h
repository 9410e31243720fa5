// The words of a deployable definition that later steps pick a behaviour by: its kind (what it deploys or runs)
// and its provider (the tool whose file declared it). Both stay text on the record, as the documents carry them;
// each word is spelled here once, for the readers that make it and every consumer.
#pragma once

namespace tovrik::deployables {

namespace kinds {
inline constexpr char kWorkflow[] = "workflow";
inline constexpr char kProcess[] = "process";
inline constexpr char kArchive[] = "archive";
inline constexpr char kFunction[] = "function";
inline constexpr char kWorkload[] = "workload";
inline constexpr char kContainer[] = "container";  // made by no reader here; a map from elsewhere may carry it
inline constexpr char kContainerTask[] = "container_task";
inline constexpr char kContainerBuild[] = "container_build";
inline constexpr char kService[] = "service";
inline constexpr char kInfrastructure[] = "infrastructure";
inline constexpr char kLibrary[] = "library";
inline constexpr char kResource[] = "resource";
}  // namespace kinds

namespace providers {
inline constexpr char kAspireAppHost[] = "aspire-apphost";
inline constexpr char kCloudFormation[] = "cloudformation";
inline constexpr char kCompose[] = "compose";
inline constexpr char kDockerfile[] = "dockerfile";
inline constexpr char kGitHubActions[] = "github-actions";
inline constexpr char kGitLabCI[] = "gitlab-ci";
inline constexpr char kHelm[] = "helm";
inline constexpr char kJenkins[] = "jenkins";
inline constexpr char kKubernetes[] = "kubernetes";
inline constexpr char kTekton[] = "tekton";
inline constexpr char kMakefile[] = "makefile";
inline constexpr char kMaven[] = "maven";
inline constexpr char kProcfile[] = "procfile";
inline constexpr char kServerless[] = "serverless-framework";
inline constexpr char kSkaffold[] = "skaffold";
inline constexpr char kTerraform[] = "terraform";
}  // namespace providers

// The reference kind of a Compose service's build target stage.
inline constexpr char kComposeBuildTarget[] = "build_target";

}  // namespace tovrik::deployables
