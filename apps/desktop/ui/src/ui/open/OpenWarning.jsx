// The summary bar's line for an archive that opened with problems: the service's first warning,
// on one line, and the way to Archive info, which lists them all.
import { formatCount } from "../../format/index.js";
import "../../styles/openWarning.css";

export function OpenWarning({ warnings, onInfo }) {
  const texts = warnings.filter((text) => text !== "");
  if (texts.length === 0) return null;
  const more = texts.length - 1;
  return (
    <span className="open-warning" role="status" data-testid="open-warning">
      <span className="open-warning-text" title={texts[0]}>
        {texts[0]}
      </span>
      <button type="button" className="open-warning-info" onClick={onInfo}>
        {more > 0 ? `${formatCount(more)} more in Archive info` : "Details in Archive info"}
      </button>
    </span>
  );
}
