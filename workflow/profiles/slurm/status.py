#!/usr/bin/env python3
"""The state of a SLURM job for Snakemake's --cluster-status: prints running, success or failed.

The argument is what sbatch --parsable printed (JOBID or JOBID;CLUSTER). scontrol knows a job until
MinJobAge after its end; past that, sacct is asked where accounting runs. A job neither knows is
taken for failed: Snakemake then names it, rather than waiting for outputs that will not come."""
import subprocess
import sys
import time

RUNNING = {"PENDING", "CONFIGURING", "RUNNING", "COMPLETING", "SUSPENDED", "REQUEUED", "REQUEUE_HOLD",
           "REQUEUE_FED", "RESIZING", "SIGNALING", "STAGE_OUT", "STOPPED", "RESV_DEL_HOLD"}
FAILED = {"FAILED", "CANCELLED", "TIMEOUT", "OUT_OF_MEMORY", "NODE_FAIL", "BOOT_FAIL", "DEADLINE",
          "PREEMPTED", "REVOKED", "SPECIAL_EXIT"}


def run(command):
    try:
        return subprocess.run(command, capture_output=True, text=True, timeout=30)
    except (OSError, subprocess.TimeoutExpired):
        return None


def scontrol_state(job):
    result = run(["scontrol", "show", "job", "-o", job])
    if result is None or result.returncode != 0:
        return None
    for field in result.stdout.split():
        if field.startswith("JobState="):
            return field.split("=", 1)[1]
    return None


def sacct_state(job):
    result = run(["sacct", "-n", "-X", "-P", "-j", job, "-o", "State"])
    if result is None or result.returncode != 0 or not result.stdout.strip():
        return None
    return result.stdout.split()[0].split()[0]  # "CANCELLED by 0" -> CANCELLED


def main():
    job = sys.argv[1].split(";")[0]
    state = None
    for attempt in range(3):  # a busy controller may not answer at once
        state = scontrol_state(job) or sacct_state(job)
        if state:
            break
        time.sleep(2)
    if state == "COMPLETED":
        print("success")
    elif state in RUNNING:
        print("running")
    else:
        # On standard error, which Snakemake shows: why the job failed (TIMEOUT, OUT_OF_MEMORY, ...).
        known = "" if state in FAILED else " (not a state of an ended job)"
        print(f"SLURM job {job}: {state or 'unknown to scontrol and sacct'}{known}", file=sys.stderr)
        print("failed")


if __name__ == "__main__":
    main()
