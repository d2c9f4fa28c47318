# Sourced by the tests that start processes of their own: a scratch folder, work, and the
# array pids, whose processes are ended last first, and waited for, when the test exits,
# before the folder goes.
work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; wait "${pids[i]}" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
