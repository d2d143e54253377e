// The application frame: boot, root, sign-in, layout, route outlet, drawer host, navigation and
// title bar. It draws what the composition root hands it and imports no feature.
export { bootClient } from './boot';
export { framePieces } from './framePieces';
export { activeTabFor, windowTitleFor } from './navigation';
export { Root } from './Root';
