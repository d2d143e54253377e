import { BackendStatus } from './BackendStatus';
import { LocaleToggle } from './LocaleToggle';
import { Slot } from './Slot';
import { ThemeToggle } from './ThemeToggle';
import './TitleBar.css';

export function TitleBar() {
  return (
    <header className="z-titlebar" data-testid="native-titlebar" data-drag-region="">
      <div className="z-titlebar__brand">
        <span className="z-brand-mark" aria-hidden="true">
          Y
        </span>
        <span className="z-titlebar__name">Zarnu</span>
        <span className="z-titlebar__tagline"> · Drop anything</span>
      </div>
      <div className="z-titlebar__actions">
        <BackendStatus />
        <Slot name="titleBar" />
        <ThemeToggle />
        <LocaleToggle />
      </div>
    </header>
  );
}
