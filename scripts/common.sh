# Shared by the scripts: the repository root and a free loopback port.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

free_port() {
  local port=${1:-54329}
  while (exec 3<>/dev/tcp/127.0.0.1/"$port") 2>/dev/null; do port=$((port + 1)); done
  echo "$port"
}

configure_and_build() {  # folder, cmake options...
  local build=$1; shift
  cmake -S "$root" -B "$build" -G Ninja "$@" >/dev/null
  cmake --build "$build"
}

# Qt wants a private runtime folder; a root shell or CI often has none.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d "${TMPDIR:-/tmp}/tarvenix-runtime.XXXXXX")
  export XDG_RUNTIME_DIR
fi
