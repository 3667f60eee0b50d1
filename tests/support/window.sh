# Sourced by the real-window and package tests: after the action that should
# end the program whose pid is in $pid, waits up to 10 s for it to end and
# requires status 0.  Uses the caller's fail; clears pid.
#   ends_with_status_zero WHAT      WHAT: the action, for the messages
ends_with_status_zero() {
  local status=0
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "still running after $1"
  wait "$pid" || status=$?
  pid=
  [ "$status" = 0 ] || fail "exit status $status after $1: $(cat program.err 2>/dev/null || true)"
}
