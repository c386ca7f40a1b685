// The key of an item view: the item id and the attachment indices down to the message on display.

export function viewKey(id, path) {
  return `${id}|${path.map((index) => String(index)).join(".")}`;
}
