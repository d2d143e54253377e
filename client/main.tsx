// Entry point of the client: mark the platform, create the store, apply the theme, then draw.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { bootClient, Root, ToastLayer } from './frame';

const { queryCache } = bootClient();
const container = document.getElementById('root');
if (container) {
  createRoot(container).render(
    <StrictMode>
      <ToastLayer>
        <Root queryCache={queryCache} />
      </ToastLayer>
    </StrictMode>,
  );
}
