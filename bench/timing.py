"""Timing shared by the benchmarks: wall time, processor time and peak memory of commands."""
import os
import subprocess
import sys

# Runs one command and prints its wall time, processor time, peak resident size and status.
# It runs in a fresh interpreter: a child started from the benchmark (fork or vfork) has the
# benchmark's memory, which holds the generated programs, counted as its own peak.
TIMER = """
import os, sys, time
log = os.open(sys.argv[1], os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
actions = [(os.POSIX_SPAWN_DUP2, log, 1), (os.POSIX_SPAWN_DUP2, log, 2)]
start = time.perf_counter()
pid = os.posix_spawnp(sys.argv[2], sys.argv[2:], os.environ, file_actions=actions)
_, status, usage = os.wait4(pid, 0)
print(time.perf_counter() - start, usage.ru_utime + usage.ru_stime, usage.ru_maxrss,
      os.waitstatus_to_exitcode(status))
"""


def run(args, cwd, failed):
    """Wall time, processor time and peak resident size (KB) of one run; a run that fails, or
    whose output `failed` judges a failure, ends the benchmark."""
    log = os.path.join(cwd, 'run.log')
    timer = subprocess.run([sys.executable, '-c', TIMER, log] + args, cwd=cwd,
                           capture_output=True, text=True, check=True)
    elapsed, used, rss, code = timer.stdout.split()
    with open(log, errors='replace') as f:
        text = f.read()
    if int(code) != 0 or failed(text):
        sys.exit(f'{args[0]} failed:\n{text[:3000]}')
    return float(elapsed), float(used), int(rss)


def measure(commands, cwd, runs, failed):
    """Best total wall time and processor time of the command sequence over `runs` runs,
    and the peak memory."""
    best = best_cpu = None
    peak = 0
    for _ in range(runs):
        total = cpu = 0.0
        for cmd in commands:
            elapsed, used, rss = run(cmd, cwd, failed)
            total += elapsed
            cpu += used
            peak = max(peak, rss)
        best = total if best is None else min(best, total)
        best_cpu = cpu if best_cpu is None else min(best_cpu, cpu)
    return best, best_cpu, peak


def peak_alone(args, cwd):
    """Peak resident size (KB) of the command by itself, or None without /usr/bin/time. The
    timer above starts programs from an interpreter, and the kernel counts the memory of the
    process before its exec (10 MB and more of interpreter) into the program's peak; a small
    C program in between keeps that below 2 MB."""
    if not os.access('/usr/bin/time', os.X_OK):
        return None
    report = os.path.join(cwd, 'peak.log')
    subprocess.run(['/usr/bin/time', '-f', '%M', '-o', report] + args, cwd=cwd,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    with open(report) as f:
        return int(f.read().split()[-1])
