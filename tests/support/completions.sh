# What a bash completion script offers for the words of a command line, the
# last one being completed, as one line:
#   completions SCRIPT WORD...
completions() {
  local script=$1
  shift
  (
    # shellcheck disable=SC1090
    source "$script"
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _fx
    echo "${COMPREPLY[*]}"
  )
}
