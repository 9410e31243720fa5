using System.Text.Json.Serialization;

var builder = WebApplication.CreateBuilder(args);
builder.AddServiceDefaults();
builder.Services.AddProblemDetails();

var app = builder.Build();

app.MapGet("/items/{id:int}", (int id) => id switch
{
    < 0 => Results.BadRequest($"Invalid id {id}"),
    0 => Results.NotFound(),
    _ => Results.Ok(new Item(id, $@"Item {id}", 'A', 1.5m)),
});

app.MapGet("/search", (string? q) => q is { Length: > 0 } ? Results.Ok(q.Split(',', ';')) : Results.NoContent())
   .WithName("Search");

string[] summaries = ["Freezing", "Bracing", "Chilly", "Cool", "Mild"];
var greeting = """
    {
      "hello": "world"
    }
    """;
var utf8 = "bytes"u8;
var @event = new { Name = @"C:\temp", Path = "\\\\server\\share" };

app.MapDefaultEndpoints();
app.Run();

internal sealed record Item(int Id, string Name, char Grade, decimal Price)
{
    [JsonIgnore]
    public string Display => $"{Name} ({Grade}) costs {Price:C}";
}
