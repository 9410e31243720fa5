# What the benchmark scripts share; they source it.

# median N COMMAND...: the median wall time in seconds of N runs of COMMAND, after one warm-up run; the command's
# output is discarded.
median() {
  local n=$1
  shift
  "$@" > /dev/null 2>&1
  local times=()
  for _ in $(seq "$n"); do
    local s e
    s=$(date +%s.%N)
    "$@" > /dev/null 2>&1
    e=$(date +%s.%N)
    times+=("$(echo "$e - $s" | bc -l)")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}
