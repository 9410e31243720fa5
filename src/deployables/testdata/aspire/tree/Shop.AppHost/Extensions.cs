#if NET9_0_OR_GREATER
using System.Text.Json;
#endif
using Aspire.Hosting.Lifecycle;
using Microsoft.Extensions.Configuration;

namespace Shop.AppHost;

internal static class Extensions
{
    /// <summary>
    /// Adds a hook to set the ASPNETCORE_FORWARDEDHEADERS_ENABLED environment variable to true for all projects.
    /// </summary>
    public static IDistributedApplicationBuilder AddForwardedHeaders(this IDistributedApplicationBuilder builder)
    {
        builder.Services.TryAddLifecycleHook<AddForwardHeadersHook>();
        return builder;
    }

    private class AddForwardHeadersHook : IDistributedApplicationLifecycleHook
    {
        public Task BeforeStartAsync(DistributedApplicationModel appModel, CancellationToken cancellationToken = default)
        {
            foreach (var p in appModel.GetProjectResources())
            {
                p.Annotations.Add(new EnvironmentCallbackAnnotation(context =>
                {
                    context.EnvironmentVariables["ASPNETCORE_FORWARDEDHEADERS_ENABLED"] = "true";
                }));
            }

            return Task.CompletedTask;
        }
    }

    public static IResourceBuilder<YarpResource> ConfigureMobileBffRoutes(this IResourceBuilder<YarpResource> builder,
        IResourceBuilder<ProjectResource> catalogApi, IResourceBuilder<ProjectResource> identityApi)
    {
        return builder.WithConfiguration(yarp =>
        {
            var catalogCluster = yarp.AddCluster(catalogApi);
            yarp.AddRoute("/api/catalog-items", catalogCluster)
                .WithMatchRouteQueryParameter([new() { Name = "api-version", Values = ["1.0", "1", "2.0"], Mode = QueryParameterMatchMode.Exact }])
                .WithTransformPathRemovePrefix("/api");
            yarp.AddRoute($"/{catalogApi.Resource.Name}/{{**catch-all}}", catalogCluster);
        });
    }

    public static IResourceBuilder<ProjectResource> AddOpenAI(this IDistributedApplicationBuilder builder,
        IResourceBuilder<ProjectResource> catalogApi, IResourceBuilder<ProjectResource> webApp, OpenAITarget target)
    {
        const string openAIName = "openai";
        const string textEmbeddingName = "text-embedding-3-small";
        var key = builder.Configuration[$"ConnectionStrings:{openAIName}"] ?? throw new InvalidOperationException(
            $"""
            A configuration value for "ConnectionStrings:{openAIName}" is missing.
            Set it with: dotnet user-secrets set "ConnectionStrings:{openAIName}" "Key=...;Endpoint=..."
            """);
        char separator = ';', quote = '\'', newline = '\n';
        catalogApi.WithEnvironment("AI__OpenAI__EmbeddingModel", textEmbeddingName)
            .WithEnvironment("AI__OpenAI__Separator", separator.ToString() + quote + newline);
        return webApp;
    }
}

internal enum OpenAITarget
{
    OpenAI,
    AzureOpenAI
}
