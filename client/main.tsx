// Entry point of the client: mark the platform, create the store, apply the theme, then draw.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { registry } from './app';
import { bootClient, Root } from './frame';
import { ToastLayer } from './ui';

const { queryCache } = bootClient();
const container = document.getElementById('root');
if (container) {
  createRoot(container).render(
    <StrictMode>
      <ToastLayer>
        <Root queryCache={queryCache} registry={registry} />
      </ToastLayer>
    </StrictMode>,
  );
}
