// Reading an answer body no larger than the pet expects. A loadout answer is a few hundred bytes;
// a service that sends more is broken or hostile, and the pet must not hold whatever it sends.

export const MAX_ANSWER_BYTES = 64 * 1024;

export class AnswerTooLargeError extends Error {}

/** The body as text, read up to `maxBytes`; rejects as soon as the body grows past them. */
export async function readBoundedText(
  response: Pick<Response, "body">,
  maxBytes: number,
): Promise<string> {
  const body = response.body;
  if (body === null) return "";
  const reader = body.getReader();
  const decoder = new TextDecoder();
  let total = 0;
  let text = "";
  for (;;) {
    const { done, value } = await reader.read();
    if (done) return text + decoder.decode();
    total += value.byteLength;
    if (total > maxBytes) {
      // Tells the connection to stop sending; a failure to do so changes nothing here.
      reader.cancel().catch(() => undefined);
      throw new AnswerTooLargeError(`answer larger than ${maxBytes} bytes`);
    }
    text += decoder.decode(value, { stream: true });
  }
}
