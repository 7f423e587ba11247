// Validates each line of JSON Lines files against a JSON Schema (draft 2020-12) with ajv, in strict
// mode (ajv's default): prints each line that fails with ajv's errors, and exits with 1 if any does.
// Usage: node validate.mjs SCHEMA FILE...
import { readFileSync } from 'node:fs';
import Ajv2020 from 'ajv/dist/2020.js';

const [schemaPath, ...files] = process.argv.slice(2);
const ajv = new Ajv2020({ allErrors: true });
const validate = ajv.compile(JSON.parse(readFileSync(schemaPath, 'utf8')));
let failed = false;
for (const file of files) {
  const lines = readFileSync(file, 'utf8').split('\n').filter((line) => line !== '');
  for (const [index, line] of lines.entries()) {
    if (!validate(JSON.parse(line))) {
      failed = true;
      console.log(`${file}:${index + 1}: ${line}\n${ajv.errorsText(validate.errors, { separator: '\n' })}`);
    }
  }
}
process.exit(failed ? 1 : 0);
