// An app host that names its projects with every form of C# string literal.
using System.Globalization;
using Env = System.Environment;
using static System.Math;

var builder = DistributedApplication.CreateBuilder(args);

var region = Env.GetEnvironmentVariable("REGION") ?? "local";
var port = Max(5000, 5001);

// Regular literals, with escapes the reader decodes.
builder.AddProject<Projects.Regular>("regular");
builder.AddProject<Projects.Escaped>("tab\there, quote\" and backslash\\ \u00e9\x41");
builder.AddProject<Projects.Opaque>("it\'s");  /* an escape the reader does not decode */

// Verbatim literals, doubled quotes and backslashes as they are.
var verbatim = builder.AddProject<Projects.Verbatim>(@"C:\apps\""verbatim""");
builder.AddProject<Projects.MultiLine>(@"multi
line");

// Raw literals.
builder.AddProject<Projects.Raw>("""raw "quoted" name""");
builder.AddProject<Projects.RawBlock>(
    """
    a block of text with "" and ""quotes""
    """);
builder.AddProject<Projects.RawFour>(""""holds """ inside"""");

// Interpolated names are not static.
builder.AddProject<Projects.Interpolated>($"svc-{region}");
builder.AddProject<Projects.InterpolatedVerbatim>($@"C:\{region}\""x""");
builder.AddProject<Projects.VerbatimInterpolated>(@$"{region}-{port:D5}");
builder.AddProject<Projects.Braces>($"{{literal}} {region,-10} {(port > 5000 ? "high" : "low")}");
builder.AddProject<Projects.Nested>($"{$"{$"{region}"}"} // not a comment");
builder.AddProject<Projects.HoleComment>($"{region /* } */}");
builder.AddProject<Projects.InterpolatedRaw>($"""{region} "quoted" {port}""");
builder.AddProject<Projects.TwoDollars>($$"""{"json": {{region}}, "port": {{{port}}}}""");
builder.AddProject<Projects.ThreeDollars>($$$"""{{not a hole}} {{{region}}}""");

// Names that are not literals, and arguments after the name.
const string constantName = "constant";
builder.AddProject<Projects.Constant>(constantName);
builder.AddProject<Projects.Named>(name: "named");
builder.AddProject<Projects.WithProfile>("with-profile", launchProfileName: "https")
    .WithHttpEndpoint(port: port, name: "http")
    .WithEnvironment("CHAR", 'x'.ToString())
    .WithEnvironment("BRACE", "{")
    .WithArgs("--mode", "(", "[", ";");
builder.AddProject<Projects.Concatenated>("a" + "b");

// Generic arguments beside the project type.
IResourceBuilder<ProjectResource> generic = builder.AddProject<Projects.Generic>("generic");
Dictionary<string, IResourceBuilder<ProjectResource>> map = new() { ["x"] = generic };
var container = builder.AddContainer("cache", "redis", "7.4")
    .WithAnnotation(new ContainerImageAnnotation { Image = "redis", Tag = "7.4" });

// Not direct statements.
verbatim = builder.AddProject<Projects.Reassigned>("reassigned");
Use(builder.AddProject<Projects.Argument>("argument"));
var later = Use(builder.AddProject<Projects.Nested2>("nested"));

if (region == "local")
{
    builder.AddProject<Projects.InBlock>("in-block");
}
builder.AddProject<Projects.AfterBlock>("after-block");
builder.AddProject<Projects.Last>(@"last");

builder.Build().Run();

static T Use<T>(T value) => value;
