// Entry point of the client. The frame replaces this placeholder with the real root.
const root = document.getElementById('root');
if (root) root.textContent = 'Zarnu';
