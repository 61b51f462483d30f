"""A CUPS daemon of the test's own, run as the test's user: its configuration, spool, logs and socket in a
temporary folder, no system printer and no root needed. The program is pointed at it with env() (CUPS_SERVER).

Each queue prints through the back end below, which keeps every job's document (a PDF, as the program sends it)
in the queue's folder and can be told to behave as a till printer that is out of paper, off, or failing.
"""
import datetime
import getpass
import glob
import grp
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import harness

SBIN = "/usr/sbin"

# The back end: "brenvo-test:<folder>". The file "mode" in the folder tells it what to do with the next job:
#   print (or no file)  keep the document as <folder>/job-<id>.pdf
#   fail                end with CUPS's "failed" status, as a back end does that cannot reach its printer
#   <reason>            report that state reason (media-empty, cover-open, offline...) and wait until the mode is
#                       "print" again, then keep the document: a printer that prints once it is put right
BACKEND = r'''#!/usr/bin/python3
import os, shutil, sys, time
if len(sys.argv) == 1:
    print('direct brenvo-test "Unknown" "Brenvo test printer"')
    sys.exit(0)
folder = os.environ["DEVICE_URI"].split(":", 1)[1]
def mode():
    try:
        with open(os.path.join(folder, "mode")) as f:
            return f.read().strip() or "print"
    except OSError:
        return "print"
job = sys.argv[1]
current = mode()
if current == "fail":
    print("ERROR: the printer did not answer", file=sys.stderr, flush=True)
    sys.exit(1)
if current != "print":
    print(f"STATE: +{current}-error", file=sys.stderr, flush=True)
    while mode() != "print":
        time.sleep(0.1)
    print(f"STATE: -{current}-error", file=sys.stderr, flush=True)
source = open(sys.argv[6], "rb") if len(sys.argv) > 6 else sys.stdin.buffer
partial = os.path.join(folder, f".job-{job}")
with source, open(partial, "wb") as out:
    shutil.copyfileobj(source, out)
os.chmod(partial, 0o644)
os.rename(partial, os.path.join(folder, f"job-{job}.pdf"))
'''


# The queues' driver: a PPD whose one filter hands PDF to the back end as it is, with A4, an 80 mm roll and custom
# sizes, as a till printer's driver offers them. (Clients such as Chromium print only to a queue that has a driver.)
PPD = r'''*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "BRENVO.PPD"
*Manufacturer: "Brenvo"
*Product: "(Brenvo test printer)"
*ModelName: "Brenvo test printer"
*ShortNickName: "Brenvo test printer"
*NickName: "Brenvo test printer, PDF"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsVersion: 2.4
*cupsFilter2: "application/pdf application/pdf 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*PageSize X80MMY3276MM/80 x 3276 mm: "<</PageSize[227 9286]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*PageRegion X80MMY3276MM/80 x 3276 mm: "<</PageSize[227 9286]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "0 0 595 842"
*ImageableArea X80MMY3276MM/80 x 3276 mm: "0 0 227 9286"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*PaperDimension X80MMY3276MM/80 x 3276 mm: "227 9286"
*HWMargins: 0 0 0 0
*CustomPageSize True: "pop pop pop <</PageSize[5 -2 roll]/ImagingBBox null>>setpagedevice"
*ParamCustomPageSize Width: 1 points 36 2000
*ParamCustomPageSize Height: 2 points 36 100000
*ParamCustomPageSize WidthOffset: 3 points 0 0
*ParamCustomPageSize HeightOffset: 4 points 0 0
*ParamCustomPageSize Orientation: 5 int 0 0
*MaxMediaWidth: "2000"
*MaxMediaHeight: "100000"
'''


class Cups:
    def __init__(self, log_times=False):
        """With log_times, the daemon's log says the time of each line to the microsecond (see queued_at)."""
        self.directory = tempfile.mkdtemp(prefix="brenvo-cups-")
        # Run as root, the daemon runs its back ends as "lp": they must reach their folders.
        os.chmod(self.directory, 0o755)
        self.socket = os.path.join(self.directory, "cups.sock")
        for sub in ("bin/backend", "spool/temp", "log", "cache", "state", "queues"):
            os.makedirs(os.path.join(self.directory, sub), exist_ok=True)
        os.chmod(os.path.join(self.directory, "queues"), 0o755)
        os.symlink("/usr/lib/cups/daemon", os.path.join(self.directory, "bin", "daemon"))
        self.ppd = os.path.join(self.directory, "brenvo-test.ppd")
        with open(self.ppd, "w") as f:
            f.write(PPD)
        backend = os.path.join(self.directory, "bin", "backend", "brenvo-test")
        with open(backend, "w") as f:
            f.write(BACKEND)
        os.chmod(backend, 0o755)
        if os.geteuid() == 0:
            identity = "User lp\nGroup lp\nSystemGroup root\n"
        else:
            identity = f"User {getpass.getuser()}\nGroup {grp.getgrgid(os.getegid()).gr_name}\n"
        with open(os.path.join(self.directory, "cups-files.conf"), "w") as f:
            f.write(identity + f"""ServerRoot {self.directory}
StateDir {self.directory}/state
ServerBin {self.directory}/bin
CacheDir {self.directory}/cache
DataDir /usr/share/cups
RequestRoot {self.directory}/spool
TempDir {self.directory}/spool/temp
AccessLog {self.directory}/log/access_log
ErrorLog {self.directory}/log/error_log
PageLog {self.directory}/log/page_log
Printcap /dev/null
FileDevice No
""")
        with open(os.path.join(self.directory, "cupsd.conf"), "w") as f:
            f.write(f"""Listen {self.socket}
Browsing No
WebInterface No
LogLevel info
{"LogTimeFormat usecs" if log_times else ""}
PreserveJobHistory Yes
MaxJobs 0
<Policy default>
<Limit All>
Order allow,deny
Allow all
</Limit>
</Policy>
""")
        self.process = subprocess.Popen(
            [f"{SBIN}/cupsd", "-f", "-c", os.path.join(self.directory, "cupsd.conf"),
             "-s", os.path.join(self.directory, "cups-files.conf")],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 30 * harness.TIMEOUT_SCALE
        while not os.path.exists(self.socket) or subprocess.run(["lpstat", "-r"], env=self.env_all(), capture_output=True,
                                                                text=True).stdout.strip() != "scheduler is running":
            if self.process.poll() is not None or time.monotonic() > deadline:
                problem = "cupsd did not start: " + self.log()
                self.stop()
                raise RuntimeError(problem)
            time.sleep(0.05)

    def env(self):
        """The program's environment for this daemon."""
        return {"CUPS_SERVER": self.socket}

    def env_all(self):
        return {**os.environ, **self.env()}

    def run(self, tool, *args):
        """One of CUPS's commands against this daemon (cupsdisable, cupsreject, lp, cancel...)."""
        path = f"/usr/bin/{tool}" if os.path.exists(f"/usr/bin/{tool}") else f"{SBIN}/{tool}"
        out = subprocess.run([path, *args], env=self.env_all(), capture_output=True, text=True, timeout=30)
        if out.returncode != 0:
            raise RuntimeError(f"{tool} {' '.join(args)}: {out.stderr.strip()}")
        return out.stdout

    def add_queue(self, name, description=None):
        folder = self.folder(name)
        os.makedirs(folder, exist_ok=True)
        os.chmod(folder, 0o777)
        args = ["-p", name, "-v", f"brenvo-test:{folder}", "-P", self.ppd, "-E"]
        if description:
            args += ["-D", description]
        self.run("lpadmin", *args)
        return name

    def folder(self, queue):
        return os.path.join(self.directory, "queues", queue)

    def set_mode(self, queue, mode):
        """What the queue's printer does with the next job (see BACKEND)."""
        path = os.path.join(self.folder(queue), "mode")
        with open(path + ".new", "w") as f:
            f.write(mode)
        os.chmod(path + ".new", 0o644)
        os.rename(path + ".new", path)

    def documents(self, queue):
        """The documents the queue's printer has printed, oldest first."""
        found = glob.glob(os.path.join(self.folder(queue), "job-*.pdf"))
        return sorted(found, key=lambda path: int(os.path.basename(path)[4:-4]))

    def wait_for_documents(self, queue, count, timeout=30):
        deadline = time.monotonic() + timeout * harness.TIMEOUT_SCALE
        while len(self.documents(queue)) < count:
            if time.monotonic() > deadline:
                raise AssertionError(f"{len(self.documents(queue))} of {count} documents printed on {queue}\n"
                                     + self.run("lpstat", "-l", "-W", "all", "-o", queue) + self.log())
            time.sleep(0.1)
        return self.documents(queue)

    def jobs(self, queue, which="all"):
        """Job ids on the queue: which is "all", "completed" or "not-completed"."""
        out = self.run("lpstat", "-W", which, "-o", queue)
        return [int(line.split()[0].rsplit("-", 1)[1]) for line in out.splitlines() if line.strip()]

    def queued_at(self):
        """{job id: when CUPS took the job (seconds since the epoch)} from the daemon's log (made with log_times)."""
        found = {}
        pattern = re.compile(r"^I \[(\d+/\w+/\d+:\d+:\d+:\d+\.\d+ [+-]\d{4})\] \[Job (\d+)\] Queued on ")
        with open(os.path.join(self.directory, "log", "error_log"), errors="replace") as f:
            for line in f:
                match = pattern.match(line)
                if match:
                    when = datetime.datetime.strptime(match.group(1), "%d/%b/%Y:%H:%M:%S.%f %z")
                    found[int(match.group(2))] = when.timestamp()
        return found

    def log(self):
        try:
            with open(os.path.join(self.directory, "log", "error_log"), errors="replace") as f:
                return f.read()[-4000:]
        except OSError:
            return "(no log)"

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(10)
        # Back ends still waiting for their "printer" end with the daemon; none outlives the test.
        shutil.rmtree(self.directory, ignore_errors=True)


if __name__ == "__main__":
    # A daemon to try things by hand: prints its CUPS_SERVER and runs until interrupted.
    cups = Cups()
    for name in sys.argv[1:]:
        cups.add_queue(name)
    print(f"CUPS_SERVER={cups.socket}", flush=True)
    try:
        cups.process.wait()
    except KeyboardInterrupt:
        pass
    cups.stop()
