// "Save failed: {error}" style messages write the error as its kind name, ": " and
// its message ("ApiRequestError: …", "AuthRequiredError: AUTH_REQUIRED", "TypeError: Failed to fetch").
export function errorText(error: unknown): string {
  if (error instanceof Error) return `${error.name || 'Error'}: ${error.message}`;
  if (error && typeof error === 'object') {
    const { name, message } = error as { name?: unknown; message?: unknown };
    if (typeof message === 'string')
      return `${typeof name === 'string' && name ? name : 'Error'}: ${message}`;
  }
  try {
    return `Error: ${String(error)}`;
  } catch {
    // An object without a usable toString (Object.create(null), a server body's "toString").
    return 'Error: unknown error';
  }
}
