/**
 * Runs asynchronous jobs one at a time, in the order they were queued, so that jobs which read
 * state, wait and then write it cannot interleave. Each caller gets its own job's result or
 * failure; a failing job does not hold up the jobs behind it.
 */
export class SerialQueue {
  private tail: Promise<unknown> = Promise.resolve();

  run<T>(job: () => Promise<T>): Promise<T> {
    const result = this.tail.then(job);
    this.tail = result.catch(() => undefined);
    return result;
  }
}
