// The page takes what the tool says from its report, never from its lines: no file of the page's
// own holds one of the tool's sentences, or a piece of one that a pattern could read a value
// out of (such as "Stored length:"). The sentences are the string literals of the printers.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const web = path.dirname(path.dirname(fileURLToPath(import.meta.url)));
const printers = ['messages.h', 'text.cpp'].map((name) => path.join(web, '..', 'src', 'print', name));

// Every piece of text between double quotes in the printers, split at the escaped newlines.
function sentences() {
  const found = new Set();
  for (const file of printers) {
    for (const [, literal] of readFileSync(file, 'utf8').matchAll(/"((?:[^"\\\n]|\\.)*)"/g)) {
      for (const piece of literal.split('\\n')) {
        const text = piece.replace(/\\(.)/g, '$1').trim();
        if (text.length >= 10 && /[a-z]{3}/i.test(text)) found.add(text);
      }
    }
  }
  return [...found];
}

test('the page\'s own code holds none of the tool\'s sentences', () => {
  const all = sentences();
  assert.ok(all.includes('Old song length:') && all.includes('Could not find last ogg page.'), 'the printers are read');
  const own = readdirSync(web).filter((name) => /\.(js|html|css|webmanifest|in)$/.test(name));
  assert.ok(own.includes('app.js') && own.includes('worker.js'));
  for (const name of own) {
    const text = readFileSync(path.join(web, name), 'utf8');
    for (const sentence of all) assert.ok(!text.includes(sentence), `${name} holds "${sentence}"`);
  }
});
