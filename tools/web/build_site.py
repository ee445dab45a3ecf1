#!/usr/bin/python3
"""Builds the browser site: every file the browser gets, under a content-hashed name
(NAME.<hash>.EXT) but for the entry files, which keep their names and are revalidated on
every visit (index.html, assets.json, service-worker.js, manifest.webmanifest). A
hashed file never changes under its name, so every cache may keep it for good.

    tools/web/build_site.py --program DIR --page DIR --assets DIR --out SITE [--deploy DIR]
                      [--no-webp] [--no-copies] [--no-minify]

--program holds hidden-ten.js and hidden-ten.wasm, --page the page's sources
(platform/web), --assets the game's asset folder. SITE is written afresh (assembled in
SITE.next, then put in its place). It holds:
- assets/: each game file under its hashed name, the WebP copy of each picture beside
  its PNG (tools/web/pictures.py), the smaller sounds, font and icons (tools/web/copies.py);
- code/: the page's scripts and the program, the scripts minified (tools/web/minify.mjs;
  index.html too); icons/
  and screenshots/ for the manifest;
- assets.json, the list the page reads first (below), and the worker with its precache
  list (each file's size and SHA-256);
- NAME.br and NAME.gz beside each file that compresses;
- _headers, the header policy (platform/web/deploy/headers.json) for static hosts that
  read one, with the hashes of the page's inline scripts and styles in its
  Content-Security-Policy; and in DIR (--deploy) nginx.conf, the same policy for nginx.

assets.json:
  {"version": V, "program": FILE, "code": {"page.js": "code/page.<h>.js", ...},
   "groups": [{"name": "title", "bit": 1, "files": ["mainscreen_bg.png", ...]}, ...],
   "files": {"mainscreen_bg.png": FILE, ...}, "png": FILE?, "dense": FILE?}
where FILE is {"url": address relative to the page, "size": bytes, "sha256": hex}. A
picture with a WebP copy has the copy as its FILE. "png" is the list of those pictures'
PNGs, {"files": {NAME: FILE}}, in a file of its own that only a page that can't use the
WebP copies fetches (a browser without WebP, and scripted runs, which decode in wasm):
the list every other page reads before the title's first frame leaves them out. "dense" is the list of the
2x set (assets/2x/NAME: twice the pixels each way, its WebP copy where it has one), {"files":
{NAME: FILE}}, in a file of its own that only a page on a dense screen fetches (a 1x screen's
list stays as small as it was); it fetches each picture's 2x file there in place of its
1x one, in its 1x picture's group. The title's pictures are apart, under "title" ({NAME:
FILE}): the title's first frame waits for its 1x pictures only, and their 2x files come
last, for the title's returns. The worker's precache list leaves the 2x files out
(the worker stores them in place of their 1x copies where a page chose the 2x set). The groups come from
platform/web/asset-groups.txt, the one place they are defined; "bit" is the game's flag
for the group (platform/web/main.cpp), 0 for a group nothing waits for.
"""
import argparse
import base64
import gzip
import hashlib
import html
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

import brotli

HERE = os.path.dirname(os.path.abspath(__file__))
PAGE_SCRIPTS = ('host.js', 'shape.js', 'pictures.js', 'page.js', 'offline.js')
WORKER = 'service-worker.js'
COMPRESSIBLE = re.compile(r'\.(wasm|js|json|html|webmanifest|wav|plist|ttf|txt|css|svg)$', re.I)
HASH_LENGTH = 10


def policy():
    with open(os.path.join(HERE, '..', '..', 'platform', 'web', 'deploy', 'headers.json')) as f:
        return json.load(f)


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def hashed_name(path, data):
    """dir/NAME.EXT -> dir/NAME.<hash>.EXT (the hash of the contents)."""
    folder, base = os.path.split(path)
    stem, ext = os.path.splitext(base)
    return os.path.join(folder, '%s.%s%s' % (stem, sha256(data)[:HASH_LENGTH], ext))


def url_of(path):
    return '/'.join(urllib.parse.quote(part) for part in path.split('/'))


class Site:
    def __init__(self, out):
        self.out = out
        self.files = {}  # path in the site -> bytes

    def put(self, path, data):
        self.files[path] = data

    def put_hashed(self, path, data):
        """Stores data under its hashed name; returns {url, size, sha256}."""
        served = hashed_name(path, data)
        self.put(served, data)
        return {'url': url_of(served), 'size': len(data), 'sha256': sha256(data)}

    def write(self):
        for path, data in self.files.items():
            target = os.path.join(self.out, path)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target, 'wb') as f:
                f.write(data)


def read_groups(path, names):
    """The groups of asset-groups.txt, each with its files; the group whose list is `*`
    takes every file no other group names."""
    groups, listed, rest = [], set(), None
    for number, line in enumerate(open(path, encoding='utf-8'), 1):
        line = line.strip()
        if not line or line.startswith('#'):
            continue
        header = re.fullmatch(r'\[(\w+)(?:\s+(\d+))?\]', line)
        if header:
            groups.append({'name': header.group(1), 'bit': int(header.group(2) or 0), 'files': []})
        elif not groups:
            sys.exit('%s:%d: a file before any [group]' % (path, number))
        elif line == '*':
            rest = groups[-1]
        elif line not in names:
            sys.exit('%s:%d: names %s, which is not an asset file' % (path, number, line))
        else:
            groups[-1]['files'].append(line)
            listed.add(line)
    if rest is not None:
        rest['files'] += sorted(n for n in names if n not in listed)
    return groups


def inline_hashes(page):
    """The CSP sources of the page's inline scripts and styles."""
    def hashes(tag):
        found = re.findall(r'<%s(?![^>]*\bsrc=)[^>]*>(.*?)</%s>' % (tag, tag), page, re.S)
        return ' '.join("'sha256-%s'" % base64.b64encode(hashlib.sha256(t.encode()).digest()).decode() for t in found)
    return hashes('script'), hashes('style')


def path_of(url):
    return urllib.parse.unquote(url)


START = re.compile(r'(<script type="application/json" id="hidden-ten-start">)(.*?)(</script>)', re.S)


def fill_start(page, served_code, list_entry):
    """Fills index.html's start block (what the page's loader fetches first: the list,
    the program, its script and the page's scripts) with each file's address, size and
    SHA-256, and says the scripts run inline. Returns the page and the entries that run
    as scripts."""
    found = START.search(page)
    start = json.loads(found.group(2))
    start['list'] = dict(start['list'], **list_entry)
    for key in ('wasm', 'glue'):
        start[key] = dict(start[key], **served_code[start[key]['url']])
    start['scripts'] = [dict(e, **served_code[e['url']]) for e in start['scripts']]
    start['inline'] = True
    body = '\n' + json.dumps(start, separators=(',', ':')) + '\n'
    page = page[:found.start(2)] + body + page[found.end(2):]
    # No preloads in the head for these: they gain the first frame about 10 ms on slow 4G,
    # and Lighthouse's simulation then counts the program and the list before the first
    # paint (its LCP 1.35 -> 2.3 s, TBT up in both shapes).
    return page, start['scripts'] + [start['glue']]


def header_rules(rules_policy, scripts, styles):
    """[(pattern, {header: value})] in _headers' order: every address, the entry files,
    the hashed folders, then the documents (the page and the worker) with the page's
    policies."""
    page = dict(rules_policy['page'])
    page['Content-Security-Policy'] = re.sub(r' +;', ';', page['Content-Security-Policy']
                                             .replace('@INLINE_SCRIPTS@', scripts).replace('@INLINE_STYLES@', styles))
    rules = [('/*', rules_policy['every']), ('/', rules_policy['entry'])]
    rules += [('/' + name, rules_policy['entry']) for name in rules_policy['entries']]
    rules += [('/%s/*' % folder, rules_policy['hashed']) for folder in rules_policy['hashedFolders']]
    rules += [(path, page) for path in rules_policy['pages']]
    return rules


def headers_file(rules):
    out = ['# The site\'s headers, for static hosts that read a _headers file (written by tools/web/build_site.py).']
    for pattern, headers in rules:
        out.append(pattern)
        out += ['  %s: %s' % kv for kv in headers.items()]
    return '\n'.join(out) + '\n'


def nginx_conf(rules_policy, rules):
    """The server's part of nginx's configuration, from the template beside the policy."""
    template = open(os.path.join(HERE, '..', '..', 'platform', 'web', 'deploy', 'nginx.conf.in')).read()
    page = dict(rules)[rules_policy['pages'][0]]

    # (a long Cache-Control without `always` goes on answers that succeed only: a 404 is
    # never kept)
    def block(*groups):
        headers = {}
        for group in (rules_policy['every'],) + groups:
            headers.update(group)
        return ''.join('        add_header %s "%s"%s;\n' % (k, v, '' if k == 'Cache-Control' and v != 'no-cache' else ' always')
                       for k, v in headers.items()).rstrip('\n')
    types = ''.join('        %s %s;\n' % (t.split(';')[0], ext[1:]) for ext, t in rules_policy['types'].items())
    # (text/html has its charset in nginx already)
    charset = ' '.join(sorted({t.split(';')[0] for t in rules_policy['types'].values() if 'charset' in t} - {'text/html'}))
    pages = '|'.join(re.escape(p.lstrip('/')) for p in rules_policy['pages'] if p != '/')
    folders = '|'.join(rules_policy['hashedFolders'])
    return (template.replace('@TYPES@', types.rstrip('\n')).replace('@CHARSET_TYPES@', charset)
            .replace('@PAGES@', pages).replace('@HASHED_FOLDERS@', folders)
            .replace('@PAGE_HEADERS@', block(rules_policy['entry'], page))
            .replace('@ENTRY_HEADERS@', block(rules_policy['entry']))
            .replace('@HASHED_HEADERS@', block(rules_policy['hashed'])))


def run(command, env=None):
    subprocess.run(command, check=True, env=env)


def minified(paths, minify=True):
    """{path: its bytes, minified} (tools/web/minify.mjs; as they are with minify off)."""
    if not minify:
        return {p: open(p, 'rb').read() for p in paths}
    with tempfile.TemporaryDirectory() as tmp:
        outs = [os.path.join(tmp, '%d.js' % i) for i in range(len(paths))]
        # Debian's terser finds its own modules through NODE_PATH
        env = dict(os.environ, NODE_PATH=os.pathsep.join(filter(None, [os.environ.get('NODE_PATH'), '/usr/share/nodejs'])))
        run(['node', os.path.join(HERE, 'minify.mjs')] + [x for pair in zip(paths, outs) for x in pair], env=env)
        return {p: open(o, 'rb').read() for p, o in zip(paths, outs)}


INLINE_SCRIPT = re.compile(r'(<script>)(.*?)(</script>)', re.S)
STYLE = re.compile(r'(<style>)(.*?)(</style>)', re.S)


def minified_page(page, minify=True):
    """index.html without its comments and the whitespace between its tags, its style
    and its inline scripts minified (the start block stays as it is: the build fills it)."""
    if not minify:
        return page
    with tempfile.TemporaryDirectory() as tmp:
        paths = []
        for i, (_, body, _) in enumerate(INLINE_SCRIPT.findall(page)):
            paths.append(os.path.join(tmp, '%d.js' % i))
            with open(paths[-1], 'w', encoding='utf-8') as f:
                f.write(body)
        small = minified(paths)
        codes = [small[p].decode() for p in paths]
        page = INLINE_SCRIPT.sub(lambda m: m.group(1) + codes.pop(0) + m.group(3), page)

    def style(m):
        css = re.sub(r'/\*.*?\*/', '', m.group(2), flags=re.S)
        css = re.sub(r'\s+', ' ', css)
        css = re.sub(r'\s*([{};,>])\s*', r'\1', css).replace(';}', '}')
        css = re.sub(r'([{;][-\w]+):\s+', r'\1:', css)
        return m.group(1) + css.strip() + m.group(3)
    page = STYLE.sub(style, page)
    page = re.sub(r'<!--.*?-->', '', page, flags=re.S)
    return re.sub(r'>\s+<', '><', page).strip() + '\n'


def build(args):
    rules_policy = policy()
    site = Site(args.out + '.next')
    with tempfile.TemporaryDirectory() as tmp:
        # The game's files and the icons, as the browser gets them before hashing.
        assets = os.path.join(tmp, 'assets')
        shutil.copytree(args.assets, assets)
        if os.path.exists(os.path.join(assets, 'LICENSES.md')):
            os.remove(os.path.join(assets, 'LICENSES.md'))
        dense = os.path.join(assets, '2x')
        os.makedirs(os.path.join(tmp, 'icons'))
        for side in (192, 512):
            os.replace(os.path.join(assets, 'icon_%d.png' % side), os.path.join(tmp, 'icons', 'icon_%d.png' % side))
        if args.copies:
            run([sys.executable, os.path.join(HERE, 'copies.py'), tmp])
        pictures, dense_pictures = {}, {}
        if args.webp:
            run([sys.executable, os.path.join(HERE, 'pictures.py'), assets, os.path.join(tmp, 'pictures.json')])
            pictures = json.load(open(os.path.join(tmp, 'pictures.json')))
            if os.path.isdir(dense):
                run([sys.executable, os.path.join(HERE, 'pictures.py'), dense, os.path.join(tmp, 'pictures-2x.json')])
                dense_pictures = json.load(open(os.path.join(tmp, 'pictures-2x.json')))
        webps = {webp for webp, _, _ in pictures.values()}
        names = sorted(n for n in os.listdir(assets)
                       if os.path.isfile(os.path.join(assets, n)) and not n.endswith('.md') and n not in webps)
        read = lambda *p: open(os.path.join(*p), 'rb').read()  # noqa: E731

        # `asked` are the files the worker stores only when a page asks for them: the
        # PNGs that have a WebP copy.
        files, png_files, dense_files, dense_title, asked = {}, {}, {}, {}, []
        groups = read_groups(os.path.join(args.page, 'asset-groups.txt'), set(names))
        title = {name for g in groups if g['name'] == 'title' for name in g['files']}
        for name in names:
            entry = site.put_hashed('assets/' + name, read(assets, name))
            if name in pictures:
                png_files[name] = entry
                entry = site.put_hashed('assets/' + pictures[name][0], read(assets, pictures[name][0]))
                asked.append(png_files[name]['url'])
            files[name] = entry
            # a 2x picture: its WebP copy where it has one, else its PNG (a browser
            # without WebP keeps the 1x set)
            if os.path.isfile(os.path.join(dense, name)):
                chosen = dense_pictures[name][0] if name in dense_pictures else name
                (dense_title if name in title else dense_files)[name] = site.put_hashed('assets/2x/' + chosen,
                                                                                         read(dense, chosen))

        refs = {}  # a name the page's sources use -> its hashed address
        for side in (192, 512):
            refs['icons/icon_%d.png' % side] = site.put_hashed('icons/icon_%d.png' % side,
                                                                read(tmp, 'icons', 'icon_%d.png' % side))['url']
    shots = os.path.join(args.page, 'screenshots')
    for shot in sorted(os.listdir(shots)):
        refs['screenshots/' + shot] = site.put_hashed('screenshots/' + shot, read(shots, shot))['url']
    code, served_code = {}, {}  # a script's name -> its address, and -> {url, size, sha256}
    program = site.put_hashed('code/hidden-ten.wasm', read(args.program, 'hidden-ten.wasm'))
    code['hidden-ten.wasm'] = program['url']
    served_code['hidden-ten.wasm'] = program
    # the page's scripts: those index.html names, and any other of the page's own (a worker's),
    # and the program's, minified
    own = sorted(f for f in os.listdir(args.page) if f.endswith('.js') and f != WORKER)
    scripts = minified([os.path.join(args.page, f) for f in own] + [os.path.join(args.program, 'hidden-ten.js')], args.minify)
    for script in own:
        served_code[script] = site.put_hashed('code/' + script, scripts[os.path.join(args.page, script)])
    served_code['hidden-ten.js'] = site.put_hashed('code/hidden-ten.js', scripts[os.path.join(args.program, 'hidden-ten.js')])
    code.update({name: entry['url'] for name, entry in served_code.items()})
    refs.update(code)

    # The entry files.
    manifest = json.load(open(os.path.join(args.page, 'manifest.webmanifest')))
    for item in manifest.get('icons', []) + manifest.get('screenshots', []):
        item['src'] = refs[item['src']]
    site.put('manifest.webmanifest', (json.dumps(manifest, indent=2) + '\n').encode())

    page = minified_page(open(os.path.join(args.page, 'index.html'), encoding='utf-8').read(), args.minify)
    page = re.sub(r'\b(src|href)="([^"#:]+)"', lambda m: '%s="%s"' % (m.group(1), refs.get(m.group(2), m.group(2))), page)
    # where the page's scripts find the addresses of the program and of one another
    meta = '<meta name="hidden-ten-code" content="%s">' % html.escape(json.dumps(code, sort_keys=True, separators=(",", ":")))
    page = page.replace('<title>', meta + '<title>', 1)

    # The PNGs' list (only a page without WebP reads it) and the 2x set's (only a dense
    # screen reads it), beside the list.
    png_list = None
    if png_files:
        png_list = site.put_hashed('assets/png.json',
                                   (json.dumps({'files': png_files}, separators=(',', ':'), sort_keys=True) + '\n').encode())
        asked.append(png_list['url'])
    dense_list = None
    if dense_files:
        listed = {'files': dense_files, 'title': dense_title}
        dense_list = site.put_hashed('assets/dense.json',
                                     (json.dumps(listed, separators=(',', ':'), sort_keys=True) + '\n').encode())
        asked.append(dense_list['url'])

    # The build's version: every file, and the page as it is before its start block is
    # filled in (what fills it, the list and the scripts, is counted already).
    everything = hashlib.sha256()
    for path in sorted(site.files):
        everything.update(path.encode() + b'\0' + site.files[path] + b'\0')
    everything.update(b'index.html\0' + page.encode() + b'\0')
    version = everything.hexdigest()[:16]
    listing = {'version': version, 'program': program, 'code': code, 'groups': groups, 'files': files}
    if png_list:
        listing['png'] = png_list
    if dense_list:
        listing['dense'] = dense_list
    list_bytes = (json.dumps(listing, separators=(',', ':'), sort_keys=True) + '\n').encode()
    site.put('assets.json', list_bytes)
    page, run_inline = fill_start(page, served_code, {'url': 'assets.json', 'size': len(list_bytes), 'sha256': sha256(list_bytes)})
    site.put('index.html', page.encode())
    scripts, styles = inline_hashes(page)
    # The page's loader runs its scripts' checked bytes inline: the policy lets them by their hashes.
    scripts = ' '.join([scripts] + ["'sha256-%s'" % base64.b64encode(hashlib.sha256(site.files[path_of(e['url'])]).digest()).decode()
                                    for e in run_inline]).strip()

    # The worker's precache list: every file the game may need offline (the manifest's
    # screenshots only show when installing), with its size and SHA-256; './' is the
    # page as opened by its folder's address.
    precache = {url_of(path): [len(data), sha256(data)] for path, data in sorted(site.files.items())
                if not path.startswith(('screenshots/', 'assets/2x/')) and path != '_headers'}
    precache['./'] = precache['index.html']
    worker = open(os.path.join(args.page, WORKER), encoding='utf-8').read()
    worker = (worker.replace("'@VERSION@'", json.dumps(version))
              .replace("{ '@FILES@': [0, ''] }", json.dumps(precache, indent=0, sort_keys=True))
              .replace("['@FALLBACKS@']", json.dumps(sorted(u for u in asked if u in precache)))
              .replace("'@DENSE@'", json.dumps(dense_list and dense_list['url']))
              .replace("['@ENTRIES@']", json.dumps(sorted(rules_policy['entries'] + ['./']))))
    site.put(WORKER, worker.encode())

    rules = header_rules(rules_policy, scripts, styles)
    site.put('_headers', headers_file(rules).encode())  # after the worker's list: not for the browser
    if args.deploy:
        os.makedirs(args.deploy, exist_ok=True)
        with open(os.path.join(args.deploy, 'nginx.conf'), 'w') as f:
            f.write(nginx_conf(rules_policy, rules))

    # Compressed copies beside the files that compress: pictures and MP3s are already.
    saved = 0
    for path, data in list(site.files.items()):
        if not COMPRESSIBLE.search(path):
            continue
        br = brotli.compress(data, quality=11)
        if len(br) > 0.9 * len(data):
            continue
        site.put(path + '.br', br)
        site.put(path + '.gz', gzip.compress(data, 9, mtime=0))
        saved += len(data) - len(br)

    shutil.rmtree(site.out, ignore_errors=True)
    site.write()
    shutil.rmtree(args.out, ignore_errors=True)
    os.replace(site.out, args.out)
    print('site: %d files, version %s, compressed copies save %.2f MB' % (len(precache) - 1, version, saved / 1e6))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--program', required=True)
    parser.add_argument('--page', required=True)
    parser.add_argument('--assets', required=True)
    parser.add_argument('--out', required=True)
    parser.add_argument('--deploy')
    parser.add_argument('--no-webp', dest='webp', action='store_false')
    parser.add_argument('--no-copies', dest='copies', action='store_false')
    parser.add_argument('--no-minify', dest='minify', action='store_false')
    build(parser.parse_args())


if __name__ == '__main__':
    main()
