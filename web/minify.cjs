// minify.cjs - a page's file made small for the site: IN to OUT, a script
// through terser (Debian's node-terser), compressed and with local names
// shortened (top-level names stay, as the page and the program call them
// by name); a page (.html) with its own script so and its style and
// layout without the spaces and comments.  Without terser the file is
// copied as it is, with a warning.
//
//   node minify.cjs IN OUT
'use strict';
const fs = require('fs');
const [input, output] = process.argv.slice(2);
let terser = null;
try {
  terser = require('terser');
} catch {
  console.warn(`minify.cjs: terser is missing (Debian's node-terser): ${output} not minified`);
}
const script = async (code) => (terser ? (await terser.minify(code, { compress: { passes: 2 }, mangle: true })).code : code);

async function page(text) {
  const parts = [];
  let at = 0;
  for (const m of text.matchAll(/<script>([\s\S]*?)<\/script>/g)) {
    parts.push(text.slice(at, m.index), '<script>', await script(m[1]), '</script>');
    at = m.index + m[0].length;
  }
  parts.push(text.slice(at));
  return parts.join('')
    .replace(/<style>([\s\S]*?)<\/style>/g, (_, css) => `<style>${css.replace(/\/\*[\s\S]*?\*\//g, '')
      .replace(/\s+/g, ' ').replace(/ ?([{};:,]) ?/g, '$1').trim()}</style>`)
    .replace(/\n\s+/g, '\n');
}

const text = fs.readFileSync(input, 'utf8');
(input.endsWith('.html') ? page(text) : script(text))
  .then((code) => fs.writeFileSync(output, code))
  .catch((error) => {
    console.error(`minify.cjs: ${input}: ${error.message || error}`);
    process.exit(1);
  });
