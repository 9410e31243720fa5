namespace Shop.Worker;

/// <summary>Processes orders from the queue.</summary>
public sealed class Worker(ILogger<Worker> logger, IConfiguration config) : BackgroundService
{
    private static readonly char[] Separators = [',', ';', '\t', '\u0020', '\\'];
    private const string Template = @"Order {0} for ""{1}""";

    protected override async Task ExecuteAsync(CancellationToken stoppingToken)
    {
#if DEBUG
        logger.LogInformation("Debug build: {Time}", DateTimeOffset.Now);
#elif RELEASE
        logger.LogInformation("Release build");
#else
        logger.LogInformation("Other build");
#endif
        var interval = TimeSpan.FromSeconds(config.GetValue("Interval", 5));
        while (!stoppingToken.IsCancellationRequested)
        {
            var message = $$"""
                {"order": {{DateTime.UtcNow.Ticks}}, "note": "{not a hole}"}
                """;
            logger.LogDebug(message); // log it
            logger.LogDebug(string.Format(CultureInfo.InvariantCulture, Template, 1, "x"));
            await Task.Delay(interval, stoppingToken);
        }
    }

    private static string Describe(object value) => value switch
    {
        string s when s.Length > 10 => $"long string {s[..10]}…",
        int n => $"number {n:N0}",
        _ => "\x41\x42 \U0001F600 other",
    };
}
