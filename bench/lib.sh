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

# ratio A B: A / B to two decimals.
ratio() { printf '%.2f' "$(echo "$1 / $2" | bc -l)"; }

# isolated_git HOME_DIR: git reads no system or user configuration and commits under a fixed identity.
isolated_git() {
  export GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null HOME="$1" GIT_AUTHOR_NAME=b GIT_AUTHOR_EMAIL=b@e \
    GIT_COMMITTER_NAME=b GIT_COMMITTER_EMAIL=b@e
}
