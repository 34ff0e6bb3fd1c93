// Reading an answer body no larger than the pet expects. A loadout answer is a few hundred bytes;
// a service that sends more is broken or hostile, and the pet must not hold whatever it sends.

export const MAX_ANSWER_BYTES = 64 * 1024;

export class AnswerTooLargeError extends Error {}

/** The length the answer declares, or null when it declares none (or nothing readable). */
function declaredLength(response: Pick<Response, "headers">): number | null {
  const text = response.headers.get("Content-Length");
  if (text === null || !/^\d+$/.test(text.trim())) return null;
  return Number(text.trim());
}

/**
 * The body as text, read up to `maxBytes`; rejects as soon as the body grows past them. A body
 * that declares a larger length is refused before a byte of it is read: the browser's network
 * side reads ahead at full speed until it hears the body is not wanted, so every turn of waiting
 * for a first piece lets megabytes more arrive.
 */
export async function readBoundedText(
  response: Pick<Response, "body" | "headers">,
  maxBytes: number,
): Promise<string> {
  const body = response.body;
  if (body === null) return "";
  const declared = declaredLength(response);
  if (declared !== null && declared > maxBytes) {
    body.cancel().catch(() => undefined);
    throw new AnswerTooLargeError(`answer declares ${declared} bytes, more than ${maxBytes}`);
  }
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
