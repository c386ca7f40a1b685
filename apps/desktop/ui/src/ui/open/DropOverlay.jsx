// The frame over the open screen while a file is dragged over the window.

export function DropOverlay() {
  return (
    <div className="drop-overlay" data-testid="drop-overlay">
      <span>Drop a PST file here to open it</span>
    </div>
  );
}
