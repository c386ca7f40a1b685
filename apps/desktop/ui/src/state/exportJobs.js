// Which export-job snapshots the page shows. Snapshots of one job pass through its states in one
// order, but the answer of start_export may reach the page after later snapshots of the same job,
// and a job started for an archive that has since been replaced keeps reporting: neither may take
// the export dialog back, or open it over another archive. Such a job, still under way when its
// archive was replaced, is stopped by the shell: how it ended is told once, apart from the dialog.

const kStateRank = Object.freeze({ preparing: 0, running: 1, completed: 2, cancelled: 2, failed: 2 });
const kFinalRank = 2;

function rankOf(job) {
  return Object.hasOwn(kStateRank, job.state) ? kStateRank[job.state] : -1;
}

const doneOf = (job) => (Number.isFinite(job.done) ? job.done : 0);

// A snapshot comes after another of the same job unless its state is earlier, or both run and it
// has handled fewer items.
function isLater(job, previous) {
  const rank = rankOf(job);
  if (rank !== previous.rank) return rank > previous.rank;
  if (rank === kStateRank.running) return doneOf(job) >= previous.done;
  return true;
}

export function createJobTracker() {
  // Raised by every open and close of an archive.
  let era = 0;
  // Job ids are numbered upwards for the life of the shell; ids up to here belong to archives no
  // longer open.
  let retiredUpTo = 0;
  let newestId = 0;
  // start_export calls still out, by the era in which they were sent.
  const startsOut = new Map();
  // The last snapshot shown of the newest job.
  let last = null;
  // Jobs of archives since replaced whose end the page has not seen.
  const unfinished = new Set();

  const startsOutIn = (which) => startsOut.get(which) ?? 0;
  const staleStartsOut = () => {
    let n = 0;
    for (const [which, count] of startsOut) if (which !== era) n += count;
    return n;
  };
  const retire = (id) => {
    retiredUpTo = Math.max(retiredUpTo, id);
  };
  // A job of an archive no longer open that had not ended when it was retired.
  const retireUnfinished = (id) => {
    if (id > retiredUpTo) unfinished.add(id);
    retire(id);
  };

  const accept = (job) => {
    const { id } = job;
    // Without an id there is nothing to order by; such a snapshot is shown as it comes.
    if (!Number.isSafeInteger(id)) return true;
    if (id <= retiredUpTo) return false;
    if (id > newestId) {
      // A job the page has not seen while only a start of an earlier archive is out is that
      // start's job: the shell reports a job before it answers its start.
      if (staleStartsOut() > 0 && startsOutIn(era) === 0) {
        retireUnfinished(id);
        return false;
      }
      newestId = id;
      last = null;
    }
    if (id === newestId) {
      if (last !== null && !isLater(job, last)) return false;
      last = { rank: rankOf(job), done: doneOf(job) };
    }
    return true;
  };

  const endStart = (ticket) => {
    const left = startsOutIn(ticket) - 1;
    if (left > 0) startsOut.set(ticket, left);
    else startsOut.delete(ticket);
    return ticket === era;
  };

  return Object.freeze({
    accept,
    archiveReplaced() {
      era += 1;
      if (last !== null && last.rank < kFinalRank) retireUnfinished(newestId);
      else retire(newestId);
    },
    // Whether `job` is the end of a job whose archive was replaced while it ran; true once a job.
    endedUnseen(job) {
      if (!unfinished.has(job.id) || rankOf(job) !== kFinalRank) return false;
      unfinished.delete(job.id);
      return true;
    },
    // Returns the ticket that `startAnswered` and `startFailed` take back.
    startSent() {
      startsOut.set(era, startsOutIn(era) + 1);
      return era;
    },
    // Whether the failure of a start belongs to the archive still open.
    startFailed: endStart,
    // Whether the answer of a start is to be shown.
    startAnswered(ticket, job) {
      if (!endStart(ticket)) {
        if (Number.isSafeInteger(job.id)) retireUnfinished(job.id);
        return false;
      }
      return accept(job);
    },
  });
}
