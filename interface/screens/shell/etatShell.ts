// The frame's own state, kept outside React.

/** The drawer open over the page, if any. */
export type Tiroir = 'modules' | 'plus' | null;
