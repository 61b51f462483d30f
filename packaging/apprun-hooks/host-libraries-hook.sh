# Sourced by AppRun before anything else: the libraries that the directory takes from the host (the C and C++
# runtimes, the X connection, fonts, the GL, EGL and GBM driver stack) must be there. Without one the program would
# stop with a loader error, or, for the GL ES library that is opened at run time, abort once its web process draws.
# host-libraries lists them, "soname package" a line, as the build machine's packages provide them. Like the loader,
# the check looks in LD_LIBRARY_PATH, the standard folders and the loader's cache (read only when needed: it costs
# a process).

host_hook_folders=()
IFS=':;' read -r -a host_hook_folders <<<"${LD_LIBRARY_PATH:-}"
host_hook_folders+=(/lib/x86_64-linux-gnu /usr/lib/x86_64-linux-gnu /lib64 /usr/lib64)
host_hook_cache=""
host_hook_missing=()
host_hook_packages=()

while read -r host_hook_soname host_hook_package; do
  [[ -n "$host_hook_soname" && "$host_hook_soname" != "#"* ]] || continue
  for host_hook_folder in "${host_hook_folders[@]}"; do
    [[ -z "$host_hook_folder" || ! -e "$host_hook_folder/$host_hook_soname" ]] || continue 2
  done
  if [[ -z "$host_hook_cache" ]]; then
    for host_hook_ldconfig in /sbin/ldconfig /usr/sbin/ldconfig; do
      if [[ -x "$host_hook_ldconfig" ]]; then
        host_hook_cache=$("$host_hook_ldconfig" -p 2>/dev/null || true)
        break
      fi
    done
    host_hook_cache=${host_hook_cache:-none}
  fi
  [[ "$host_hook_cache" != *$'\t'"$host_hook_soname (libc6,x86-64"* ]] || continue
  host_hook_missing+=("$host_hook_package ($host_hook_soname)")
  [[ " ${host_hook_packages[*]} " == *" $host_hook_package "* ]] || host_hook_packages+=("$host_hook_package")
done <"${BASH_SOURCE[0]%/*}/host-libraries"

if ((${#host_hook_missing[@]} > 0)); then
  host_hook_list=$(printf '%s, ' "${host_hook_missing[@]}")
  host_hook_them=them
  ((${#host_hook_packages[@]} > 1)) || host_hook_them=it
  echo "Brenvo: this computer lacks ${host_hook_list%, }; install $host_hook_them with: sudo apt install ${host_hook_packages[*]}" >&2
  exit 1
fi

unset host_hook_folders host_hook_folder host_hook_cache host_hook_ldconfig host_hook_missing host_hook_packages \
  host_hook_soname host_hook_package host_hook_list host_hook_them
