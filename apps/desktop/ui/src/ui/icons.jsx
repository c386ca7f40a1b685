// The shared line-art icons: 24-unit view box, current text colour, hidden from assistive
// technology and never focusable.

const kShapes = {
  envelope: (
    <>
      <rect x="3" y="5" width="18" height="14" rx="2" />
      <path d="m3 7 9 6 9-6" />
    </>
  ),
  calendar: (
    <>
      <rect x="3" y="5" width="18" height="16" rx="2" />
      <path d="M16 3v4M8 3v4M3 11h18" />
    </>
  ),
  person: (
    <>
      <circle cx="12" cy="8" r="4" />
      <path d="M4 21c1.5-4 4.5-6 8-6s6.5 2 8 6" />
    </>
  ),
  boxTick: (
    <>
      <rect x="4" y="4" width="16" height="16" rx="2" />
      <path d="m8 12 3 3 5-6" />
    </>
  ),
  notePage: (
    <>
      <path d="M5 4h10l4 4v12H5z" />
      <path d="M15 4v4h4M8 13h8M8 17h5" />
    </>
  ),
  folder: <path d="M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z" />,
  paperclip: <path d="m21 11-8.5 8.5a5 5 0 0 1-7-7L14 4a3.5 3.5 0 0 1 5 5l-8.5 8.5a2 2 0 0 1-3-3L15 7" />,
  chevron: <path d="m9 6 6 6-6 6" />,
  magnifier: (
    <>
      <circle cx="11" cy="11" r="7" />
      <path d="m20 20-4-4" />
    </>
  ),
  shield: <path d="M12 3 4 6v6c0 5 3.5 8 8 9 4.5-1 8-4 8-9V6z" />,
  warningTriangle: (
    <>
      <path d="M12 3 2 20h20z" />
      <path d="M12 10v4M12 17h.01" />
    </>
  ),
};

export const iconNames = Object.freeze(Object.keys(kShapes));

export function Icon({ name, size = 16, className }) {
  return (
    <svg
      className={className}
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth="1.8"
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
      data-icon={name}
    >
      {kShapes[name]}
    </svg>
  );
}

export function folderKindIcon(kind) {
  switch (kind) {
    case "calendar":
      return "calendar";
    case "contacts":
      return "person";
    case "tasks":
      return "boxTick";
    case "notes":
    case "journal":
      return "notePage";
    case "mail":
      return "envelope";
    default:
      return "folder";
  }
}

export function itemKindIcon(kind) {
  switch (kind) {
    case "meeting":
    case "appointment":
      return "calendar";
    case "contact":
    case "distribution-list":
      return "person";
    case "task":
      return "boxTick";
    case "note":
    case "journal":
      return "notePage";
    default:
      return "envelope";
  }
}
