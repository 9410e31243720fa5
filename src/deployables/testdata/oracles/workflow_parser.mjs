// The GitHub Actions workflow oracle: @actions/workflow-parser (npm), run as a black box.
//   node workflow_parser.mjs NODE_MODULES FILE...
// Prints one JSON object: for each FILE, the parser's errors and its jobs (id, type, the "uses" of each step, the
// reusable workflow a job calls, its needs). The package imports its JSON schema without an import attribute,
// which Node 20 refuses; a load hook serves .json files as modules instead.
import { readFileSync } from 'node:fs';
import { register } from 'node:module';
import { pathToFileURL } from 'node:url';

const hook = `
import { readFileSync } from 'node:fs';
export async function load(url, context, next) {
  if (url.startsWith('file:') && url.endsWith('.json')) {
    const text = readFileSync(new URL(url), 'utf8');
    return { format: 'module', source: 'export default ' + text + ';', shortCircuit: true };
  }
  return next(url, context);
}`;
register('data:text/javascript,' + encodeURIComponent(hook));

const [modules, ...files] = process.argv.slice(2);
const parser = await import(pathToFileURL(`${modules}/@actions/workflow-parser/dist/index.js`).href);
const out = {};
for (const file of files) {
  const content = readFileSync(file, 'utf8');
  const parsed = parser.parseWorkflow({ name: file, content }, new parser.NoOperationTraceWriter());
  const errors = parsed.context.errors.getErrors().map((e) => e.message);
  const jobs = [];
  if (parsed.value !== undefined) {
    const template = await parser.convertWorkflowTemplate(parsed.context, parsed.value);
    for (const e of template.errors ?? []) errors.push(e.Message ?? e.message ?? String(e));
    for (const job of template.jobs ?? []) {
      jobs.push({
        id: job.id,
        type: job.type,
        steps: (job.steps ?? []).length,
        uses: (job.steps ?? []).filter((s) => s.uses !== undefined).map((s) => s.uses),
        ref: job.ref === undefined || job.ref === null ? null : typeof job.ref === 'string' ? job.ref : (job.ref.value ?? String(job.ref)),
        needs: job.needs ?? [],
      });
    }
  }
  out[file] = { errors, jobs };
}
process.stdout.write(JSON.stringify(out));
