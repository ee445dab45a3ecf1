// Debian's nginx serving a built site on 127.0.0.1 with the configuration the build
// writes for it (build-web/deploy/nginx.conf, from platform/web/deploy/): its own prefix,
// temporary folders, pid file and logs in a temporary folder, removed when it stops.
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { countingProxy, freePort } from './net.mjs';

export const NGINX = process.env.NGINX || '/usr/sbin/nginx';

export async function startNginx(site, config = join(dirname(site), 'deploy', 'nginx.conf')) {
  const prefix = mkdtempSync(join(tmpdir(), 'hidden-ten-nginx-'));
  for (const d of ['conf', 'logs', 'tmp']) mkdirSync(join(prefix, d));
  // Debian's module lines name modules/ under the prefix
  if (existsSync('/usr/lib/nginx/modules')) symlinkSync('/usr/lib/nginx/modules', join(prefix, 'modules'));
  const port = await freePort();
  const server = readFileSync(config, 'utf8')
    .replace(/^\s*listen \[::\]:80;\n/m, '')
    .replace(/listen 80;/, `listen 127.0.0.1:${port};`)
    .replace(/root [^;]+;/, `root ${site};`);
  writeFileSync(join(prefix, 'conf', 'site.conf'), server);
  const temp = ['client_body', 'proxy', 'fastcgi', 'uwsgi', 'scgi']
    .map((t) => `    ${t}_temp_path ${join(prefix, 'tmp', t)};`).join('\n');
  writeFileSync(join(prefix, 'conf', 'nginx.conf'), `daemon off;
master_process off;
pid ${join(prefix, 'nginx.pid')};
error_log ${join(prefix, 'logs', 'error.log')} warn;
${existsSync('/etc/nginx/modules-enabled') ? 'include /etc/nginx/modules-enabled/*.conf;' : ''}
events { worker_connections 256; }
http {
    access_log ${join(prefix, 'logs', 'access.log')};
${temp}
    sendfile on;
    include ${join(prefix, 'conf', 'site.conf')};
}
`);
  const conf = join(prefix, 'conf', 'nginx.conf');
  const child = spawn(NGINX, ['-p', prefix, '-c', conf, '-e', join(prefix, 'logs', 'error.log')], { stdio: ['ignore', 'ignore', 'pipe'] });
  let errors = '';
  child.stderr.on('data', (d) => { errors += d; });
  const exited = new Promise((resolve) => child.once('exit', resolve));
  // up once it takes a connection
  while (!(await answers(port))) {
    if (child.exitCode !== null) throw new Error(`nginx did not start: ${errors}${readLog(prefix, 'error.log')}`);
    await new Promise((r) => setTimeout(r, 20));
  }
  return {
    url: `http://127.0.0.1:${port}/`,
    port,
    // the paths asked for since the last call
    requests: (() => {
      let seen = 0;
      return () => {
        const lines = readLog(prefix, 'access.log').split('\n').filter(Boolean);
        const fresh = lines.slice(seen).map((l) => decodeURIComponent(/"GET ([^ ?]+)/.exec(l)?.[1] || ''));
        seen = lines.length;
        return fresh;
      };
    })(),
    errors: () => readLog(prefix, 'error.log'),
    async stop() {
      if (child.exitCode === null) {
        child.kill('SIGTERM');
        await exited;
      }
      rmSync(prefix, { recursive: true, force: true });
    },
  };
}

function answers(port) {
  return new Promise((resolve) => {
    const c = connect(port, '127.0.0.1', () => { c.destroy(); resolve(true); });
    c.on('error', () => resolve(false));
  });
}

function readLog(prefix, name) {
  const f = join(prefix, 'logs', name);
  return existsSync(f) ? readFileSync(f, 'utf8') : '';
}

// nginx in front of a TCP proxy whose `bytes` counts what nginx sent (every response,
// headers included, to the page or its service worker), as phone.mjs's playServer does
// for ./play --web: a server for its journey.
export async function countedNginx(site) {
  const nginx = await startNginx(site);
  const counted = await countingProxy(nginx.port);
  const stopProxy = counted.stop;
  counted.nginx = nginx;
  counted.stop = async () => {
    await stopProxy();
    await nginx.stop();
  };
  return counted;
}
