#!/bin/sh
# A one-node Slurm cluster on this machine, for trying the render scripts and for the test suite:
# its own munge key, config folder, state and ports, on 127.0.0.1 only, beside any other Slurm.
#
#   tools/cluster/local-slurm.sh start DIR [CPUS]   start munged, slurmctld and slurmd in DIR;
#                                                   prints the line to source: SLURM_CONF=...
#   tools/cluster/local-slurm.sh stop DIR           stop those daemons, by the process ids kept in DIR
#
# Installs slurm-wlm and munge when they are missing (as root, with apt-get). Run it as root:
# the daemons then run as root too (SlurmUser=root), which a real cluster would not do.
# Exits 0 once the node takes jobs; 1 with one line on standard error when it cannot start; 3
# when Slurm is not installed and cannot be (not root, or apt-get failed).
set -e
command="$1"
DIR="$2"
[ -n "$DIR" ] || { echo "usage: $0 start|stop DIR [CPUS]" >&2; exit 2; }

stop() {
    for name in slurmd slurmctld munged; do
        if [ -f "$DIR/$name.pid" ]; then
            pid=$(cat "$DIR/$name.pid")
            kill "$pid" 2>/dev/null || true
            # Up to 10 s for it to end, then for good.
            i=0
            while kill -0 "$pid" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
            kill -9 "$pid" 2>/dev/null || true
            rm -f "$DIR/$name.pid"
        fi
    done
}

if [ "$command" = stop ]; then
    stop
    exit 0
fi
[ "$command" = start ] || { echo "usage: $0 start|stop DIR [CPUS]" >&2; exit 2; }

if ! command -v slurmctld >/dev/null 2>&1 || ! command -v munged >/dev/null 2>&1; then
    if [ "$(id -u)" -ne 0 ]; then echo "$0: slurm-wlm and munge are not installed and this is not root" >&2; exit 3; fi
    export DEBIAN_FRONTEND=noninteractive
    if ! { apt-get update -qq && apt-get install -y -qq --no-install-recommends slurm-wlm munge; } >"$DIR.apt.log" 2>&1; then
        echo "$0: cannot install slurm-wlm and munge (see $DIR.apt.log)" >&2
        exit 3
    fi
fi
PATH="$PATH:/usr/sbin:/sbin"

mkdir -p "$DIR/state" "$DIR/spool" "$DIR/munge"
chmod 700 "$DIR/munge"
DIR=$(cd "$DIR" && pwd)
CPUS="${3:-$(nproc)}"

# Free ports: picked at random from a range few services use, tried until one is not listened on
# (the listening sockets of /proc/net/tcp and tcp6, state 0A, ports in hexadecimal).
free_port() {
    while :; do
        port=$(( $(od -An -N2 -tu2 /dev/urandom) % 20000 + 30000 ))
        hex=$(printf '%04X' "$port")
        if ! cat /proc/net/tcp /proc/net/tcp6 2>/dev/null | awk '$4 == "0A" {print $2}' | grep -q ":$hex\$"; then
            echo "$port"
            return
        fi
    done
}
CTLD_PORT=$(free_port)
SLURMD_PORT=$(free_port)
while [ "$SLURMD_PORT" = "$CTLD_PORT" ]; do SLURMD_PORT=$(free_port); done

dd if=/dev/urandom of="$DIR/munge/munge.key" bs=1024 count=1 2>/dev/null
chmod 400 "$DIR/munge/munge.key"
SOCKET="$DIR/munge/munge.socket"
munged --force --key-file="$DIR/munge/munge.key" --socket="$SOCKET" --pid-file="$DIR/munged.pid" \
    --log-file="$DIR/munged.log" --seed-file="$DIR/munge/munged.seed"

cat > "$DIR/slurm.conf" <<CONF
ClusterName=velloran
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$CTLD_PORT
SlurmdPort=$SLURMD_PORT
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$SOCKET
CredType=cred/munge
StateSaveLocation=$DIR/state
SlurmdSpoolDir=$DIR/spool
SlurmctldPidFile=$DIR/slurmctld.pid
SlurmdPidFile=$DIR/slurmd.pid
SlurmctldLogFile=$DIR/slurmctld.log
SlurmdLogFile=$DIR/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/builtin
MpiDefault=none
ReturnToService=2
SlurmdTimeout=30
InactiveLimit=0
KillWait=5
MinJobAge=300
NodeName=velloran-node NodeAddr=127.0.0.1 NodeHostname=localhost CPUs=$CPUS State=UNKNOWN
PartitionName=render Nodes=velloran-node Default=YES MaxTime=INFINITE State=UP OverSubscribe=NO
CONF
export SLURM_CONF="$DIR/slurm.conf"
slurmctld -i -f "$SLURM_CONF" >"$DIR/slurmctld.out" 2>&1
slurmd -N velloran-node -f "$SLURM_CONF" >"$DIR/slurmd.out" 2>&1

# Up to 30 s for the node to be idle.
i=0
until sinfo -h -n velloran-node -o %t 2>/dev/null | grep -q '^idle'; do
    i=$((i + 1))
    if [ $i -gt 300 ]; then
        echo "$0: the Slurm node did not come up; see $DIR/slurmctld.log and $DIR/slurmd.log" >&2
        stop
        exit 1
    fi
    sleep 0.1
done
echo "SLURM_CONF=$SLURM_CONF"
