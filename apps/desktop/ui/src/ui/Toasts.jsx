// The toast stack over every screen, and each toast with its own timer.
import { useEffect, useRef } from "react";
import { toastLifetimeMs } from "../state/toasts.js";

export function Toast({ toast, onDismiss }) {
  // The timer starts when the toast is first shown and is not restarted by anything else.
  const dismissRef = useRef(onDismiss);
  dismissRef.current = onDismiss;
  const { id, tone } = toast;
  useEffect(() => {
    const timer = setTimeout(() => dismissRef.current(id), toastLifetimeMs(tone));
    return () => clearTimeout(timer);
  }, [id, tone]);

  return (
    <div className={`toast toast-${toast.tone}`} data-testid="toast">
      <div className="toast-body">
        <div className="toast-title">{toast.title}</div>
        {toast.detail !== "" && <div className="toast-detail">{toast.detail}</div>}
      </div>
      <button type="button" className="toast-dismiss" aria-label="Dismiss" onClick={() => onDismiss(toast.id)}>
        ×
      </button>
    </div>
  );
}

export function ToastStack({ toasts, onDismiss }) {
  return (
    <div className="toast-stack" role="status" aria-live="polite">
      {toasts.map((toast) => (
        <Toast key={toast.id} toast={toast} onDismiss={onDismiss} />
      ))}
    </div>
  );
}
