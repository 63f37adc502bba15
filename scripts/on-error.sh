# Sourced first by every script: one that stops on a failed command says
# which script, line and command it was, instead of ending with a bare
# status. errtrace carries the trap into functions and subshells, so a
# failure inside $(...) is named as well as the line that used it.
set -E
on_error() {  # status line command
  local where=${BASH_SOURCE[1]##*/} in=""
  [ ${#FUNCNAME[@]} -gt 2 ] && in=" (in ${FUNCNAME[1]})"
  echo "${where:-bash}: line $2$in: \`$3\` failed with status $1" >&2
}
trap 'on_error $? "$LINENO" "$BASH_COMMAND"' ERR
