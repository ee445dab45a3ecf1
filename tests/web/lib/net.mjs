// Loopback plumbing the browser tests and the bench share: a free port, and a proxy
// that counts what a server sends.
import { connect, createServer } from 'node:net';

// A port free now (for a server that can't be given port 0: nginx, ./play --web, a driver).
export function freePort() {
  return new Promise((resolve, reject) => {
    const probe = createServer().listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
    probe.on('error', reject);
  });
}

// A TCP proxy on a free port in front of the server on `port`, whose `bytes` counts what
// the server sent: every response, headers included, whoever asked (the page or its
// service worker). `url` is the proxy's address, `directUrl` the server's; `stop()`
// closes the proxy and its connections (the server is the caller's).
export async function countingProxy(port) {
  const proxy = { bytes: 0 };
  const sockets = new Set();
  const server = createServer((client) => {
    const upstream = connect(port, '127.0.0.1');
    sockets.add(client).add(upstream);
    upstream.on('data', (d) => { proxy.bytes += d.length; });
    client.pipe(upstream);
    upstream.pipe(client);
    const end = () => { client.destroy(); upstream.destroy(); sockets.delete(client); sockets.delete(upstream); };
    client.on('error', end).on('close', end);
    upstream.on('error', end).on('close', end);
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  proxy.url = `http://127.0.0.1:${server.address().port}/`;
  proxy.directUrl = `http://127.0.0.1:${port}/`;
  proxy.stop = async () => {
    for (const s of sockets) s.destroy();
    await new Promise((r) => server.close(r));
  };
  return proxy;
}
