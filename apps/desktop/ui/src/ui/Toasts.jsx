// The toast stack over every screen, and each toast with its own timer.
import { useEffect, useEffectEvent } from "react";
import { toastLifetimeMs } from "../state/toasts.js";

export function Toast({ toast, onDismiss }) {
  // The timer starts when the toast is first shown and is not restarted by anything else; when it
  // runs out it dismisses through the latest `onDismiss`.
  const { id, tone } = toast;
  const expire = useEffectEvent(() => onDismiss(id));
  useEffect(() => {
    const timer = setTimeout(() => expire(), toastLifetimeMs(tone));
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
