// Finding a folder of the folder tree by its id.

// Depth first, each folder before its children and its children before its next sibling. An
// explicit stack rather than recursion: the tree comes from the archive and may be deep.
export function findFolder(folders, id) {
  if (id === null || id === undefined || id === "") return null;
  const stack = [];
  for (let i = folders.length - 1; i >= 0; i -= 1) stack.push(folders[i]);
  while (stack.length > 0) {
    const folder = stack.pop();
    if (folder.id === id) return folder;
    const children = folder.children;
    for (let i = children.length - 1; i >= 0; i -= 1) stack.push(children[i]);
  }
  return null;
}
