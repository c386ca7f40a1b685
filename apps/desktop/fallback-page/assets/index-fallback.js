// The stand-in page of a shell built without the page: it names the version, says how to build
// the real page, and opens a dropped file so that the bridge can be tried by hand.
const root = document.getElementById('root');
const main = document.createElement('main');
const heading = document.createElement('h1');
heading.textContent = 'Quillmere';
const note = document.createElement('p');
note.textContent =
  'This build carries a stand-in page. Build the page (npm run build in apps/desktop/ui) and build the shell again.';
const status = document.createElement('p');
status.className = 'status';
status.setAttribute('role', 'status');
main.append(heading, note, status);
root.append(main);

const show = (text, failed) => {
  status.textContent = text;
  status.classList.toggle('failed', Boolean(failed));
};
const describe = (error) =>
  typeof error === 'string' ? error : error && error.message ? error.message : 'Something went wrong';

const api = window.quillmere;
if (!api) {
  show('The shell bridge is not present.', true);
} else {
  api.invoke('app_info', {}).then(
    (info) => show(`Version ${info && info.version ? info.version : '?'}. Drop a PST file here to open it.`),
    (error) => show(describe(error), true),
  );
  api.listen('drag-drop', (event) => {
    const paths = (event.payload && event.payload.paths) || [];
    const path = paths.find((p) => p.toLowerCase().endsWith('.pst')) || paths[0];
    if (!path) return;
    show('Opening…');
    api.invoke('open_archive', { path }).then(
      (opened) => show(`Opened ${path}: ${opened && opened.folders ? opened.folders.length : 0} folders.`),
      (error) => show(describe(error), true),
    );
  });
}
