// Checks the Scoop and winget manifests that packaging/release.sh made, with no network:
//   node manifests.mjs <release folder> <schemas folder> <version>
// Each manifest against its package manager's schema (ajv, draft-07), then what the schemas can't
// express: the versions, that each URL names a file of the release under the project's home,
// that each hash is that file's, that the winget zip holds its nested file, and the file form
// Scoop's bucket tests ask for. Prints one line per fault and exits 1 if there was any.
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { basename, join } from 'node:path';
import Ajv from 'ajv';
import addFormats from 'ajv-formats';
import { load, FAILSAFE_SCHEMA } from 'js-yaml';

const [release, schemas, version] = process.argv.slice(2);
if (!version) {
    console.error('usage: node manifests.mjs <release folder> <schemas folder> <version>');
    process.exit(1);
}
const faults = [];
const fault = (file, text) => faults.push(`${file}: ${text}`);
const expect = (file, what, actual, wanted) => {
    if (actual !== wanted) fault(file, `${what} is ${JSON.stringify(actual)}, not ${JSON.stringify(wanted)}`);
};

// winget's schemas use a format of their own, `long`; YAML scalars are all read as strings and
// coerced to the types the schemas name, as winget reads them.
const ajv = new Ajv({ allErrors: true, strict: false, coerceTypes: true });
addFormats(ajv);
ajv.addFormat('long', { type: 'number', validate: Number.isInteger });
const validate = (file, data, schemaFile) => {
    const check = ajv.compile(JSON.parse(readFileSync(join(schemas, schemaFile), 'utf8')));
    if (!check(data)) {
        for (const error of check.errors) fault(file, `${error.instancePath || '/'} ${error.message}`);
    }
};

// The names of a release zip's entries, as unzip lists them.
const zipEntries = (zip) => execFileSync('unzip', ['-Z1', join(release, zip)], { encoding: 'utf8' }).split('\n');
const sha256 = (file) => createHash('sha256').update(readFileSync(join(release, file))).digest('hex');
// The release file a URL names, if it is <home>/releases/download/v<version>/<file>.
const releaseFile = (file, url, home) => {
    const prefix = `${home}/releases/download/v${version}/`;
    if (!url.startsWith(prefix)) {
        fault(file, `${url} is not under ${prefix}`);
        return null;
    }
    const name = url.slice(prefix.length);
    if (!readdirSync(release).includes(name)) {
        fault(file, `${url} names ${name}, which the release doesn't have`);
        return null;
    }
    return name;
};

// Scoop
{
    const file = 'scoop/kestrune.json';
    const text = readFileSync(join(release, file), 'utf8');
    if (text.startsWith('\uFEFF')) fault(file, 'begins with a byte order mark');
    if (!text.endsWith('\n')) fault(file, 'has no final newline');
    if (text.includes('\r')) fault(file, 'has a carriage return');
    if (text.includes('\t')) fault(file, 'has a tab');
    if (/[ \t]$/m.test(text)) fault(file, 'has trailing whitespace');
    const manifest = JSON.parse(text);
    validate(file, manifest, 'scoop.schema.json');
    expect(file, 'version', manifest.version, version);
    const zip = releaseFile(file, manifest.url, manifest.homepage);
    if (zip) expect(file, 'hash', manifest.hash, sha256(zip));
    const update = manifest.autoupdate;
    expect(file, 'autoupdate.url for this version', update.url.replaceAll('$version', version), manifest.url);
    expect(file, 'autoupdate.extract_dir for this version', update.extract_dir.replaceAll('$version', version),
        manifest.extract_dir);
    expect(file, 'autoupdate.hash.url', update.hash.url, '$baseurl/SHA256SUMS');
    if (zip) {
        const entries = zipEntries(zip);
        const bin = `${manifest.extract_dir}/${manifest.bin}`;
        if (!entries.includes(bin)) fault(file, `${zip} holds no ${bin}`);
    }
}

// winget: the version, installer and default locale files.
{
    const folder = join(release, 'winget');
    const manifests = {};
    const schemaOf = { version: 'version', installer: 'installer', defaultLocale: 'defaultLocale' };
    for (const name of readdirSync(folder).sort()) {
        const file = `winget/${name}`;
        const manifest = load(readFileSync(join(folder, name), 'utf8'), { schema: FAILSAFE_SCHEMA });
        const type = manifest.ManifestType;
        if (!(type in schemaOf)) {
            fault(file, `ManifestType ${type} is not one of ${Object.keys(schemaOf)}`);
            continue;
        }
        manifests[type] = { file, manifest };
        validate(file, manifest, `winget-1.10.0/manifest.${schemaOf[type]}.1.10.0.json`);
        expect(file, 'ManifestVersion', manifest.ManifestVersion, '1.10.0');
        expect(file, 'PackageVersion', manifest.PackageVersion, version);
        expect(file, 'name', name, type === 'version' ? `${manifest.PackageIdentifier}.yaml`
            : type === 'installer' ? `${manifest.PackageIdentifier}.installer.yaml`
            : `${manifest.PackageIdentifier}.locale.${manifest.PackageLocale}.yaml`);
    }
    for (const type of Object.keys(schemaOf)) {
        if (!manifests[type]) fault('winget/', `no ${type} manifest`);
    }
    if (Object.keys(manifests).length === 3) {
        const { version: v, installer: i, defaultLocale: l } = manifests;
        expect(i.file, 'PackageIdentifier', i.manifest.PackageIdentifier, v.manifest.PackageIdentifier);
        expect(l.file, 'PackageIdentifier', l.manifest.PackageIdentifier, v.manifest.PackageIdentifier);
        expect(l.file, 'PackageLocale', l.manifest.PackageLocale, v.manifest.DefaultLocale);
        const home = l.manifest.PackageUrl;
        expect(i.file, 'InstallerType', i.manifest.InstallerType, 'zip');
        expect(i.file, 'NestedInstallerType', i.manifest.NestedInstallerType, 'portable');
        for (const installer of i.manifest.Installers) {
            const zip = releaseFile(i.file, installer.InstallerUrl, home);
            if (!zip) continue;
            expect(i.file, 'InstallerSha256', installer.InstallerSha256.toLowerCase(), sha256(zip));
            const entries = zipEntries(zip);
            for (const nested of i.manifest.NestedInstallerFiles) {
                const path = nested.RelativeFilePath.replaceAll('\\', '/');
                if (!entries.includes(path)) fault(i.file, `${zip} holds no ${nested.RelativeFilePath}`);
            }
        }
    }
}

for (const line of faults) console.error(line);
if (faults.length > 0) process.exit(1);
console.log(`scoop and winget manifests of ${version}: valid, and their hashes and files are the release's (${basename(release)})`);
