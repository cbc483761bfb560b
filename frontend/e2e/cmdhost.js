// A client for lumeno-cmdhost: one host process on one vault, one JSON request line per call,
// answers matched by id (they arrive in the order the commands finish).
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import { existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

export function cmdhostPath() {
  const configured = process.env.LUMENO_CMDHOST;
  const resolved = configured ? path.resolve(configured) : path.join(repoRoot, 'build', 'bin', 'lumeno-cmdhost');
  if (!existsSync(resolved)) {
    throw new Error(`lumeno-cmdhost not found at ${resolved}: build it first or set LUMENO_CMDHOST`);
  }
  return resolved;
}

export class CmdHost {
  #child;
  #pending = new Map();
  #nextId = 1;
  #exited;
  stderr = '';

  constructor(vaultDir, { role } = {}) {
    const args = ['--vault', vaultDir];
    if (role) args.push('--role', role);
    this.vaultDir = vaultDir;
    this.#child = spawn(cmdhostPath(), args, { stdio: ['pipe', 'pipe', 'pipe'] });
    this.#child.stderr.setEncoding('utf8').on('data', (chunk) => (this.stderr += chunk));
    createInterface({ input: this.#child.stdout }).on('line', (line) => this.#answer(line));
    this.#exited = new Promise((resolve) => this.#child.on('exit', (code) => resolve(code)));
    this.#exited.then((code) => {
      for (const { reject } of this.#pending.values()) reject(new Error(`lumeno-cmdhost exited (${code}): ${this.stderr}`));
      this.#pending.clear();
    });
  }

  #answer(line) {
    const answer = JSON.parse(line);
    const waiter = this.#pending.get(answer.id);
    if (!waiter) return;
    this.#pending.delete(answer.id);
    waiter.resolve(waiter.raw ? line : answer);
  }

  // Resolves with the raw answer: {ok: true, value} or {ok: false, error} (the exact text).
  request(cmd, args = {}) {
    return this.#send(cmd, args, false);
  }

  // The same answer as its JSON line, unparsed: cheap to hand on to a page.
  requestLine(cmd, args = {}) {
    return this.#send(cmd, args, true);
  }

  #send(cmd, args, raw) {
    const id = this.#nextId++;
    return new Promise((resolve, reject) => {
      this.#pending.set(id, { resolve, reject, raw });
      this.#child.stdin.write(`${JSON.stringify({ id, cmd, args })}\n`);
    });
  }

  // Resolves with the value, rejects with the exact failure text: for seeding and checking data.
  async send(cmd, args = {}) {
    const answer = await this.request(cmd, args);
    if (!answer.ok) throw new Error(answer.error);
    return answer.value;
  }

  // Ends the input: the host finishes the calls in flight, takes its exit backup and exits 0;
  // any other end (a sanitizer's report among them) rejects with what the host wrote.
  async close() {
    this.#child.stdin.end();
    const code = await this.#exited;
    if (code !== 0) throw new Error(`lumeno-cmdhost exited with ${code}: ${this.stderr}`);
    return code;
  }
}
