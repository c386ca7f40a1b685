// Catches a failure while the page renders and shows one calm screen in place of the whole page.
import { Component, useEffect, useRef } from "react";

// Also the screen of a start-up that could not reach the app: the user has the same way out.
export function FailureScreen({ message }) {
  const reloadRef = useRef(null);
  useEffect(() => {
    reloadRef.current?.focus();
  }, []);
  return (
    <div className="screen-scroll screen-centred">
      <div className="message-box" role="alert" aria-labelledby="ui-error-title">
        <h1 id="ui-error-title" className="failure-title">
          Something went wrong
        </h1>
        <p className="failure-text">This window could not be displayed. Your original file was not changed.</p>
        <p className="failure-reason">{message}</p>
        <button
          type="button"
          ref={reloadRef}
          className="button-primary focus-outline failure-reload"
          onClick={() => window.location.reload()}
        >
          Reload the window
        </button>
      </div>
    </div>
  );
}

function failureMessage(error) {
  if (error instanceof Error) return error.message;
  if (typeof error === "string") return error;
  try {
    return String(error);
  } catch {
    return "";
  }
}

export class ErrorBoundary extends Component {
  constructor(props) {
    super(props);
    this.state = { failure: null };
  }

  static getDerivedStateFromError(error) {
    return { failure: { message: failureMessage(error) } };
  }

  componentDidCatch(error, info) {
    console.error("The window could not be displayed:", error, info?.componentStack ?? "");
  }

  render() {
    if (this.state.failure !== null) return <FailureScreen message={this.state.failure.message} />;
    return this.props.children;
  }
}
