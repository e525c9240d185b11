# Sourced by the scripts that run the program against the sample service.
# start_sample_service BUILD_DIR PORT starts it in the background, stops it
# when the calling script exits, and sets sample_origin, sample_username,
# sample_password and sample_ca from what it prints.

start_sample_service() {
    local build=$1 port=$2
    sample_service_log=$(mktemp)
    "$build/tools/sample-service/vantry-sample-service" "$port" >"$sample_service_log" &
    sample_service_pid=$!
    trap stop_sample_service EXIT

    local tries
    for tries in $(seq 100); do
        if [ "$(grep -c '^ca: ' "$sample_service_log")" -gt 0 ]; then
            break
        fi
        if ! kill -0 "$sample_service_pid" 2>/dev/null; then
            echo "the sample service did not start" >&2
            exit 1
        fi
        sleep 0.1
    done
    sample_origin=$(sed -n 's/^origin: //p' "$sample_service_log")
    sample_username=$(sed -n 's/^username: //p' "$sample_service_log")
    sample_password=$(sed -n 's/^password: //p' "$sample_service_log")
    sample_ca=$(sed -n 's/^ca: //p' "$sample_service_log")
    if [ -z "$sample_origin" ] || [ -z "$sample_ca" ]; then
        echo "the sample service did not say where it listens" >&2
        exit 1
    fi
}

stop_sample_service() {
    if [ -n "${sample_service_pid:-}" ]; then
        kill "$sample_service_pid" 2>/dev/null || true
        wait "$sample_service_pid" 2>/dev/null || true
    fi
    rm -f "${sample_service_log:-}"
}
