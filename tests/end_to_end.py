#!/usr/bin/python3
"""The real program as a person runs it: a real X server (Xvfb), real key
events (xdotool), screenshots compared with the pages that
kydemo_expected_pages computed, and a real sound server (PulseAudio with a
null sink) recorded with parec; runs ended at chosen moments; and the
Windows program under wine, its sound going into a file.

Usage: end_to_end.py CASE --program PROGRAM --display N[-M] [options]
       end_to_end.py --list GROUP
Each case prints what it measured; it fails with a message on the first
thing that is not as it should be.
"""

import argparse
import array
import ctypes
import filecmp
import functools
import glob
import math
import operator
import os
import pwd
import re
import select
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import zlib

PAGE_WIDTH, PAGE_HEIGHT = 640, 350
RATE, CHANNELS = 44100, 2
INTRO_TITLE_STEP_S = 2.0      # "Ky" appears two seconds into the intro
INTRO_S = 8.0
CREDITS_S = 9.0
FRAME_SLOTS_BEFORE_CREDITS = 1508
# Frames whose pictures first show each speed of the schedule.
SPEED_SPANS = [(2, 181), (182, 361), (362, 541), (542, 721), (722, 1081),
               (1082, 1310), (1311, 1441), (1442, 1506), (1507, 1509)]
# The end request is raised within 16 ms and carried out within a few
# presentation passes; the allowance also covers xdotool's own start.
END_LATENCY_LIMIT_S = 0.1


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


# --- pictures -------------------------------------------------------------

class Image:
    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    @staticmethod
    def from_ppm(data):
        header = re.match(rb'P6\s+(\d+)\s+(\d+)\s+255\s', data)
        check(header, 'not an 8-bit PPM picture')
        width, height = int(header[1]), int(header[2])
        rgb = data[header.end():]
        check(len(rgb) == width * height * 3, 'a truncated PPM picture')
        return Image(width, height, rgb)

    @staticmethod
    def load(path):
        with open(path, 'rb') as file:
            return Image.from_ppm(file.read())

    def crop(self, left, top, width, height):
        rows = [self.rgb[((top + y) * self.width + left) * 3:((top + y) * self.width + left + width) * 3]
                for y in range(height)]
        return Image(width, height, b''.join(rows))

    def crc(self):
        return zlib.crc32(self.rgb)

    def save(self, path):
        with open(path, 'wb') as file:
            file.write(b'P6\n%d %d\n255\n' % (self.width, self.height) + self.rgb)

    def bounding_box(self, hue):
        """The smallest box (left, top, right, bottom) holding every pixel
        whose green exceeds its red ('green') or the other way ('red')."""
        reds, greens = self.rgb[0::3], self.rgb[1::3]
        mask = bytes(map(operator.gt, greens, reds) if hue == 'green' else map(operator.gt, reds, greens))
        rows = [(y, mask.find(1, y * self.width, (y + 1) * self.width), mask.rfind(1, y * self.width, (y + 1) * self.width))
                for y in range(self.height)]
        rows = [(y, first - y * self.width, last - y * self.width) for y, first, last in rows if first >= 0]
        if not rows:
            return None
        return (min(first for _, first, _ in rows), rows[0][0], max(last for _, _, last in rows), rows[-1][0])

    def is_black_outside(self, left, top, width, height):
        for y in range(self.height):
            row = self.rgb[y * self.width * 3:(y + 1) * self.width * 3]
            if top <= y < top + height:
                row = row[:left * 3] + row[(left + width) * 3:]
            if row.count(0) != len(row):
                return False
        return True


class ExpectedPages:
    """The pictures of the headless run: crc -> names such as 'intro-2',
    'frame-731' or 'credits-4'."""

    def __init__(self, folder):
        self.folder = folder
        self.names = {}
        with open(os.path.join(folder, 'pages.txt')) as index:
            for line in index:
                crc, name = line.split()
                self.names.setdefault(int(crc, 16), []).append(name)

    def names_of(self, image):
        return self.names.get(image.crc(), [])

    def image(self, name):
        return Image.load(os.path.join(self.folder, name + '.ppm'))


def frame_number(names):
    numbers = [int(name[6:]) for name in names if name.startswith('frame-')]
    return max(numbers) if numbers else None


# --- servers and the program ----------------------------------------------

def run(command, **options):
    return subprocess.run(command, check=True, capture_output=True, **options)


# The root window's colour: white tells the bare screen from the program's
# black; the runs under wine, which look only for pictures that fill the
# screen, take black.
WHITE_ROOT, BLACK_ROOT = '-wr', '-br'


class XServer:
    """Xvfb on the first free display of `displays`; the search starts at
    one that depends on the process, so that parallel runs spread out."""

    def __init__(self, displays, width, height, *options, log_folder):
        # Without -noreset the server resets whenever its last client
        # leaves, such as the check in start(), and drops a client that
        # connects meanwhile: on a busy machine, the program.
        arguments = ['-screen', '0', '%dx%dx24' % (width, height), '-nolisten', 'tcp', '-noreset'] + list(options)
        first = os.getpid() % len(displays)
        for display in displays[first:] + displays[:first]:
            if not os.path.exists('/tmp/.X%d-lock' % display) and self.start(display, arguments, log_folder):
                return
        raise Failure('no free X display among %s' % ' '.join(':%d' % display for display in displays))

    def start(self, display, arguments, log_folder):
        """False when another server took the display first."""
        self.name = ':%d' % display
        ready, announce = os.pipe()
        with open(os.path.join(log_folder, 'xvfb-%d.log' % display), 'ab') as log:
            self.process = subprocess.Popen(['Xvfb', self.name, '-displayfd', str(announce)] + arguments,
                                            pass_fds=[announce], stdout=log, stderr=log)
        os.close(announce)
        with os.fdopen(ready) as pipe:
            # Xvfb names its display there once it listens, or ends.
            announced = select.select([pipe], [], [], 10)[0] and pipe.readline()
        # A server still ending on the same display may hold the abstract
        # socket that clients try first: the display must answer.
        if announced and self.xdotool_status('getdisplaygeometry') == 0:
            return True
        self.stop()
        return False

    def stop(self):
        self.process.terminate()
        self.process.wait()

    def screenshot(self, attempts=5):
        # xwd walks the windows on the screen and fails on one that goes
        # away meanwhile, as the program's window does when it ends.
        for _ in range(attempts):
            xwd = subprocess.run(['xwd', '-root', '-silent', '-display', self.name], capture_output=True)
            if xwd.returncode == 0:
                return Image.from_ppm(run(['/usr/bin/convert', 'xwd:-', '-strip', 'ppm:-'], input=xwd.stdout).stdout)
        raise Failure('xwd failed: %s' % xwd.stderr.decode().strip())

    def environment(self):
        return dict(os.environ, DISPLAY=self.name)

    def xdotool(self, *arguments):
        return run(['xdotool'] + list(arguments), env=self.environment()).stdout.decode()

    def xdotool_status(self, *arguments):
        return subprocess.run(['xdotool'] + list(arguments), capture_output=True, env=self.environment()).returncode

    def xdotool_in_background(self, *arguments):
        return subprocess.Popen(['xdotool'] + list(arguments), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                env=self.environment())

    def key(self, *keys, delay=None):
        """Presses the keys one after another, `delay` ms apart (xdotool's
        12 ms unless given); returns the moment the events were sent."""
        self.xdotool('key', *([] if delay is None else ['--delay', str(delay)]), *keys)
        return time.monotonic()

    def program_window(self):
        ids = self.xdotool('search', '--name', '^Untitled$').split()
        check(len(ids) == 1, 'expected one window named Untitled, found %d' % len(ids))
        return int(ids[0])

    def visible_program_window(self):
        found = subprocess.run(['xdotool', 'search', '--onlyvisible', '--name', '^Untitled$'],
                               capture_output=True, env=self.environment()).stdout.split()
        return int(found[0]) if found else None

    def window_geometry(self, window):
        shell = dict(line.split('=', 1) for line in
                     self.xdotool('getwindowgeometry', '--shell', str(window)).split())
        return tuple(int(shell[key]) for key in ('X', 'Y', 'WIDTH', 'HEIGHT'))

    def close_window(self, window):
        """Asks the window to close as a window manager does, with a
        WM_DELETE_WINDOW message; returns the moment it was sent."""
        x11 = ctypes.CDLL('libX11.so.6')
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        x11.XFlush.argtypes = x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

        class ClientMessage(ctypes.Structure):
            _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),
                        ('display', ctypes.c_void_p), ('window', ctypes.c_ulong), ('message_type', ctypes.c_ulong),
                        ('format', ctypes.c_int), ('data', ctypes.c_long * 5), ('pad', ctypes.c_long * 12)]

        display = x11.XOpenDisplay(self.name.encode())
        check(display, 'cannot open display %s' % self.name)
        message = ClientMessage(type=33, display=display, window=window, format=32,
                                message_type=x11.XInternAtom(display, b'WM_PROTOCOLS', 0))
        message.data[0] = x11.XInternAtom(display, b'WM_DELETE_WINDOW', 0)
        x11.XSendEvent(display, window, 0, 0, ctypes.byref(message))
        x11.XFlush(display)
        sent = time.monotonic()
        x11.XCloseDisplay(display)
        return sent


class Recorder(threading.Thread):
    """Records the null sink's monitor and keeps, for every sample, the
    moment it reached the sink."""

    def __init__(self, environment):
        super().__init__(daemon=True)
        self.process = subprocess.Popen(
            ['parec', '--latency-msec=20', '-d', 'S.monitor', '--format=s16le', '--rate=%d' % RATE,
             '--channels=%d' % CHANNELS, '--raw'], stdout=subprocess.PIPE, env=environment)
        self.chunks, self.start_time = [], None
        self.start()

    def run(self):
        received = 0
        while True:
            chunk = self.process.stdout.read1(65536)
            if not chunk:
                return
            now = time.monotonic()
            self.chunks.append(chunk)
            received += len(chunk)
            # The chunk that came soonest after its samples dates them best.
            start = now - received / (2 * CHANNELS * RATE)
            self.start_time = start if self.start_time is None else min(self.start_time, start)

    def stop(self):
        self.process.terminate()
        self.process.wait()
        self.join()
        samples = array.array('h')
        samples.frombytes(b''.join(self.chunks)[:sum(map(len, self.chunks)) // 4 * 4])
        return samples


class SoundServer:
    """PulseAudio in a private folder with a null sink named S; its idle
    monitor delivers in 2 s blocks, so a reader keeps it awake."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix='e2e-pulse-')
        # Naming the server keeps the tools from starting one of their own.
        self.environment = dict(os.environ, XDG_RUNTIME_DIR=self.folder, HOME=self.folder,
                                PULSE_SERVER='unix:' + os.path.join(self.folder, 'pulse', 'native'))
        self.daemon = subprocess.Popen(
            ['pulseaudio', '--daemonize=no', '--exit-idle-time=-1', '--system=false', '-n',
             '--load=module-null-sink sink_name=S', '--load=module-native-protocol-unix'],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=self.environment)
        deadline = time.monotonic() + 10
        while subprocess.run(['pactl', 'info'], capture_output=True, env=self.environment).returncode != 0:
            check(self.daemon.poll() is None and time.monotonic() < deadline, 'PulseAudio did not start')
            time.sleep(0.05)
        self.keep_awake = subprocess.Popen(['parec', '--latency-msec=20', '-d', 'S.monitor'],
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=self.environment)
        time.sleep(3)

    def record(self):
        return Recorder(self.environment)

    def stop(self):
        for process in (self.keep_awake, self.daemon):
            process.terminate()
            process.wait()
        shutil.rmtree(self.folder, ignore_errors=True)


class Program:
    """The program copied into a folder of its own with the given music
    file beside it, started from another folder through `launcher` (such
    as wine), if any."""

    def __init__(self, executable, folder, music, environment, launcher=()):
        program_folder = os.path.join(folder, 'program')
        os.makedirs(program_folder)
        self.executable = shutil.copy(executable, program_folder)
        self.music = os.path.join(program_folder, 'kydemo.ogg')
        if music is not None:
            music(self.music)
        self.elsewhere = os.path.join(folder, 'elsewhere')
        os.makedirs(self.elsewhere)
        self.stdout_path = os.path.join(folder, 'stdout.txt')
        self.stderr_path = os.path.join(folder, 'stderr.txt')
        self.environment, self.launcher = environment, list(launcher)
        self.process = None

    def start(self):
        with open(self.stdout_path, 'wb') as stdout, open(self.stderr_path, 'wb') as stderr:
            self.process = subprocess.Popen(self.launcher + [self.executable], cwd=self.elsewhere,
                                            env=self.environment, stdout=stdout, stderr=stderr)
        self.started = time.monotonic()
        self.ended = None
        # A blocking wait notes the end at once; Popen.wait with a timeout
        # polls in steps of up to 50 ms.
        self.waiter = threading.Thread(target=self.note_end, daemon=True)
        self.waiter.start()
        return self

    def note_end(self):
        self.process.wait()
        self.ended = time.monotonic()

    def running(self):
        return self.ended is None

    def wait(self, timeout):
        self.waiter.join(timeout)
        check(self.ended is not None, 'the program did not end within %.1f s' % timeout)
        return self.process.returncode, self.ended

    def stderr(self):
        return read_text(self.stderr_path)

    def output(self):
        """What it wrote to stdout and stderr."""
        return read_text(self.stdout_path) + read_text(self.stderr_path)

    def kill(self):
        if self.process is not None and self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def read_text(path):
    with open(path, 'rb') as file:
        return file.read().decode(errors='replace')


def program_environment(display, runtime_folder):
    environment = {'PATH': os.environ.get('PATH', '/usr/bin:/bin'), 'HOME': runtime_folder,
                   'XDG_RUNTIME_DIR': runtime_folder}
    # The sanitizers' settings, such as their suppressions.
    environment.update((name, value) for name, value in os.environ.items() if name.endswith('SAN_OPTIONS'))
    if display is not None:
        environment['DISPLAY'] = display
    return environment


def run_as(program, user, runtime_folder, folders):
    """Makes the music file unreadable and, where root can switch users,
    runs the program as `user`, for whom root's rights do not cover it."""
    if os.path.exists(program.music):
        os.chmod(program.music, 0)
    if os.getuid() != 0:
        return
    account = pwd.getpwnam(user)
    for folder in folders:
        os.chmod(folder, 0o755)
    os.chown(runtime_folder, account.pw_uid, account.pw_gid)
    program.launcher[:0] = ['setpriv', '--reuid=%d' % account.pw_uid, '--regid=%d' % account.pw_gid,
                            '--clear-groups']


class Wine:
    """A wine prefix of our own in FOLDER/prefix, whose only sound device
    is ALSA writing into a file."""

    PREFIX_SETUP = [
        ['wineboot', '-i'],
        # A crash must end the run, not wait on a dialog.
        ['wine', 'reg', 'add', r'HKCU\Software\Wine\WineDbg', '/v', 'ShowCrashDialog', '/t', 'REG_DWORD',
         '/d', '0', '/f'],
        # There is no window manager to confirm that a window was withdrawn;
        # unmanaged windows spare wine its two-second wait for that at the end.
        ['wine', 'reg', 'add', r'HKCU\Software\Wine\X11 Driver', '/v', 'Managed', '/d', 'N', '/f'],
        ['wineserver', '-w'],
    ]

    def __init__(self, folder):
        self.folder = os.path.abspath(folder)
        self.prefix = os.path.join(self.folder, 'prefix')
        self.home = os.path.join(self.folder, 'home')

    def environment(self, display=None):
        environment = dict(os.environ, WINEPREFIX=self.prefix, HOME=self.home, WINEDEBUG='-all',
                           WINEDLLOVERRIDES='mscoree,mshtml=d',
                           # Never a sound server that someone else runs:
                           # wine falls back to ALSA.
                           PULSE_SERVER='unix:' + os.path.join(self.folder, 'no-sound-server'))
        environment.pop('DISPLAY', None)
        if display is not None:
            environment['DISPLAY'] = display
        return environment

    def make_prefix(self):
        ready = os.path.join(self.prefix, 'kydemo-ready')
        if os.path.exists(ready):
            return
        check(shutil.which('wine'), 'wine is not installed: run scripts/setup.sh')
        shutil.rmtree(self.prefix, ignore_errors=True)
        os.makedirs(self.home, exist_ok=True)
        log_path = os.path.join(self.folder, 'prefix.log')
        with open(log_path, 'wb') as log:
            for command in self.PREFIX_SETUP:
                if subprocess.run(command, stdout=log, stderr=subprocess.STDOUT, env=self.environment()).returncode:
                    sys.stderr.write(read_text(log_path))
                    raise Failure('no wine prefix: %s failed' % ' '.join(command))
        self.link_wine_files()
        open(ready, 'w').close()

    def link_wine_files(self):
        """wineboot copies wine's own Windows files into the prefix: 700 MB
        with their debug information. Hard links to them take no room; they
        are made only where the file system allows. A new wine package
        replaces those files instead of writing into them, so the links
        never alter wine."""
        originals = sorted(glob.glob('/usr/lib/*/wine/x86_64-windows'))
        if not originals:
            return
        for folder, _, names in os.walk(os.path.join(self.prefix, 'drive_c', 'windows')):
            for name in names:
                copy, original = os.path.join(folder, name), os.path.join(originals[0], name)
                if (os.path.islink(copy) or not os.path.isfile(original) or os.path.samefile(original, copy)
                        or not filecmp.cmp(original, copy, shallow=False)):
                    continue
                try:
                    os.link(original, copy + '.link')
                    os.replace(copy + '.link', copy)
                except OSError:
                    return

    def sound_into(self, path):
        with open(os.path.join(self.home, '.asoundrc'), 'w') as configuration:
            configuration.write('pcm.!default { type file slave.pcm "null" file "%s" format "raw" }\n' % path)

    def close_program(self, display, program):
        """Asks the program to close as Windows' taskkill does, with
        WM_CLOSE to its windows."""
        run(['wine', 'taskkill', '/im', os.path.basename(program.executable)], env=self.environment(display))

    def stop(self):
        """Wine's own helper processes stay on the X server they started
        with; they must go with it, so that the next run starts afresh on a
        server of its own."""
        subprocess.run(['wineserver', '-k'], capture_output=True, env=self.environment())


# --- sound ----------------------------------------------------------------

def decoded(music):
    samples = array.array('h')
    samples.frombytes(run(['sox', music, '-t', 'raw', '-e', 'signed-integer', '-b', '16', '-c', str(CHANNELS),
                           '-r', str(RATE), '-']).stdout)
    return samples


# The null sink's monitor gives exact zeros while nothing plays.
SILENCE = 16
# How closely a tenth of a second of the recording follows the decoded
# music: the engine's float mixing costs no more than the last bit of 16.
MIN_SNR_DB = 40
SEGMENT = RATE // 10 * CHANNELS
# A busy machine may slip a sample or drop a period of sound; the
# recording is followed across slips of up to 50 ms each. Music played at
# a wrong rate drifts by seconds over the run; slips add up to far less.
MAX_SLIP_FRAMES = RATE // 20
MAX_DRIFT_FRAMES = RATE // 4


def loudest(samples):
    return max(max(samples, default=0), -min(samples, default=0))


def first_loud_frame(samples):
    return next((i // CHANNELS for i, value in enumerate(samples) if abs(value) > SILENCE), None)


def squared_difference(recording, reference, lag, start, count, stride=7):
    shift = lag * CHANNELS
    return math.fsum((recording[shift + i] - reference[i]) ** 2 for i in range(start, start + count, stride))


def signal_to_noise_db(recording, reference, lag, start, count):
    signal = math.fsum(reference[i] ** 2 for i in range(start, start + count, 7))
    if signal == 0:
        return math.inf
    return 10 * math.log10(signal / max(squared_difference(recording, reference, lag, start, count), 1))


def best_lag(recording, reference, around, reach, start):
    """The lag, within `reach` frames of `around`, at which the recording
    best follows 10 ms of the music from sample `start`."""
    probe = RATE // 100 * CHANNELS
    return min(range(max(0, around - reach), around + reach + 1),
               key=lambda lag: squared_difference(recording, reference, lag, start, probe, 2))


class Heard:
    """How the music came out in the recording: the frame where it begins,
    how far it drifted by its end, the signal-to-noise ratio of each tenth
    of a second, and the loudest sample outside it."""

    def __init__(self, recording, reference):
        heard = first_loud_frame(recording)
        check(heard is not None, 'the music never reached the sound device')
        first = first_loud_frame(reference)
        lag = self.start = best_lag(recording, reference, heard - first, 64, first * CHANNELS)
        self.scores = []
        for start in range(0, len(reference) - SEGMENT + 1, SEGMENT):
            check((lag + MAX_SLIP_FRAMES) * CHANNELS + start + SEGMENT <= len(recording),
                  'the recording ends before the music does')
            score = signal_to_noise_db(recording, reference, lag, start, SEGMENT)
            if score < MIN_SNR_DB:
                moved = best_lag(recording, reference, lag, MAX_SLIP_FRAMES, start)
                moved_score = signal_to_noise_db(recording, reference, moved, start, SEGMENT)
                if moved_score > score:
                    lag, score = moved, moved_score
            self.scores.append(score)
        self.drift = lag - self.start
        end = lag * CHANNELS + len(reference)
        self.outside = max(loudest(recording[:max(0, (self.start - 1) * CHANNELS)]),
                           loudest(recording[end + CHANNELS:]))
        self.end = end // CHANNELS

    def matching_share(self):
        return sum(score >= MIN_SNR_DB for score in self.scores) / len(self.scores)


# --- the cases --------------------------------------------------------------

DEFAULT_MUSIC, LONG_MUSIC = 'default', 'long'


class Case:
    """What a case runs with: the options, a work folder, the expected
    pages, and what it measured."""

    def __init__(self, arguments, work):
        self.arguments, self.work = arguments, work
        self.wine = Wine(arguments.wine) if arguments.wine else None
        self.measured, self.programs = [], []
        self.unknown = 0
        self.expected_pages = None

    def option(self, name):
        value = getattr(self.arguments, name)
        check(value is not None, 'this case needs --%s' % name.replace('_', '-'))
        return value

    @property
    def pages(self):
        if self.expected_pages is None:
            self.expected_pages = ExpectedPages(self.option('pages'))
        return self.expected_pages

    def measure(self, name, value, unit='s'):
        self.measured.append('%s=%.3f%s' % (name, value, unit))

    def screen(self, width, height, *options):
        return XServer(self.option('display'), width, height, *options, log_folder=self.work)

    def program(self, display, music, runtime_folder=None, user=None):
        """The program in a run folder of its own: under wine with --wine;
        otherwise with a runtime folder of its own (or the one given) and,
        with `user`, as that user."""
        folder = tempfile.mkdtemp(dir=self.work, prefix='run-')
        if self.wine:
            program = Program(self.option('program'), folder, music, self.wine.environment(display), ['wine'])
        else:
            runtime_folder = runtime_folder or tempfile.mkdtemp(dir=self.work, prefix='runtime-')
            preload = ['env', 'LD_PRELOAD=' + self.arguments.preload] if self.arguments.preload else []
            program = Program(self.option('program'), folder, music, program_environment(display, runtime_folder),
                              preload)
            if user:
                run_as(program, user, runtime_folder, [self.work, folder])
        self.programs.append(program)
        return program

    def music(self, name):
        """What makes the music file: a copy of the default music
        (--music), of the long music (--long-music), of one of the bad
        music cases (--music-cases) by its name, or none."""
        if name is None:
            return None
        if name == DEFAULT_MUSIC:
            source = self.option('music')
        elif name == LONG_MUSIC:
            source = self.option('long_music')
        else:
            source = os.path.join(self.option('music_cases'), name + '.ogg')
        check(os.path.isfile(source), 'no music file %s' % source)
        return lambda path: shutil.copyfile(source, path)

    def trimmed_music(self, seconds):
        def make(path):
            run(['sox', self.option('music'), '-t', 'ogg', path, 'trim', '0', str(seconds)])
        return make

    @staticmethod
    def text_music(path):
        with open(path, 'w') as file:
            file.write('This is a plain text file, not Ogg Vorbis.\n')

    def names_on_screen(self, screen, image=None):
        """The names of the expected pictures the screen shows; a picture
        that is none of them is kept for a look."""
        image = image or screen.screenshot()
        names = self.pages.names_of(image)
        if not names:
            self.unknown += 1
            image.save(os.path.join(self.work, 'unknown-%d.ppm' % self.unknown))
        return names

    def wait_for(self, screen, program, what, shows, timeout=15):
        """Takes screenshots until `shows` holds for the names of one;
        returns the moment of that screenshot and the names."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            check(program.running(), 'the program ended while waiting for %s' % what)
            moment = time.monotonic()
            names = self.pages.names_of(screen.screenshot())
            if shows(names):
                return moment, names
            time.sleep(0.02)
        raise Failure('%s was not shown within %.0f s' % (what, timeout))

    def wait_for_title_step(self, screen, program):
        """Waits for "Ky", two seconds into the intro."""
        return self.wait_for(screen, program, '"Ky"', lambda names: 'intro-2' in names)[0]

    def wait_for_animation(self, screen, program):
        return self.wait_for(screen, program, 'an animation frame', lambda names: (frame_number(names) or 0) > 1)

    def expect_quick_end(self, program, requested, what):
        code, ended = program.wait(5)
        check(code == 0, '%s: exit code %d, expected 0' % (what, code))
        self.measure(what + '_end_latency', ended - requested)
        check(ended - requested <= END_LATENCY_LIMIT_S,
              '%s: the program took %.3f s to end' % (what, ended - requested))

    def expect_quiet_stderr(self, program):
        text = program.stderr()
        check(text == '', 'the program wrote to stderr: %r' % text[:500])


def whole_run(case):
    """640x350, the sound server, a 30 s music file: the whole demo without
    a key. Every screenshot is a computed picture, in the order of the run,
    at its time; the music starts with the intro, plays whole and once."""
    music_seconds = 30
    screen = case.screen(PAGE_WIDTH, PAGE_HEIGHT, WHITE_ROOT)
    sound = SoundServer()
    program = case.program(screen.name, case.trimmed_music(music_seconds), sound.folder)
    try:
        root = screen.screenshot().crc()
        recorder = sound.record()
        time.sleep(0.5)
        program.start()
        shots = []  # (moment, names); the bare root before and after the window
        while program.running():
            moment = time.monotonic()
            image = screen.screenshot()
            shots.append((moment, ['root'] if image.crc() == root else case.names_on_screen(screen, image)))
            time.sleep(0.01)
        code, ended = program.wait(5)
        time.sleep(0.5)
        recording = recorder.stop()
    finally:
        program.kill()
        sound.stop()
        screen.stop()

    with open(os.path.join(case.work, 'screenshots.txt'), 'w') as log:
        for moment, names in shots:
            log.write('%.3f %s\n' % (moment - program.started, ' '.join(names)))
    check(case.unknown == 0, '%d screenshots showed no computed picture (kept in %s)' % (case.unknown, case.work))
    check(code == 0, 'exit code %d after the credits' % code)
    case.expect_quiet_stderr(program)
    while shots and shots[0][1] == ['root']:
        shots.pop(0)
    while shots and shots[-1][1] == ['root']:
        shots.pop()
    check(all(names != ['root'] for _, names in shots), 'the window vanished during the run')
    first_seen = {}
    for moment, names in shots:
        for name in names:
            first_seen.setdefault(name, moment)
    for name in ['intro-%d' % k for k in range(1, 7)] + ['credits-%d' % k for k in range(1, 5)]:
        check(name in first_seen, '%s was never shown' % name)
    check_order(case, [names for _, names in shots])

    intro_start = first_seen['intro-2'] - INTRO_TITLE_STEP_S
    case.measure('start_to_intro', intro_start - program.started)
    credits_late = first_seen['credits-1'] - (intro_start + INTRO_S + FRAME_SLOTS_BEFORE_CREDITS / 60)
    case.measure('credits_later_than_planned', credits_late)
    check(-0.1 <= credits_late <= 1.0, 'the credits began %.2f s off their time' % credits_late)
    credits_length = ended - first_seen['credits-1']
    case.measure('credits_length', credits_length)
    check(abs(credits_length - CREDITS_S) <= 0.25, 'the credits lasted %.2f s' % credits_length)

    check_music(case, recorder, recording, program.music, music_seconds, intro_start)


def check_order(case, shown):
    """Intro pictures, then animation frames in rising order through every
    speed of the schedule, then the credit screens, each in its order."""
    def position(names):
        frame = frame_number(names)
        if frame and frame > 1:
            return (1, frame)
        name = next(name for name in names if not name.startswith('frame-'))
        stage, number = name.split('-')
        return (0 if stage == 'intro' else 2, int(number))
    positions = [position(names) for names in shown]
    backwards = [(a, b) for a, b in zip(positions, positions[1:]) if b < a]
    check(not backwards, 'pictures shown out of order: %s' % backwards[:3])
    frames = {frame for stage, frame in positions if stage == 1}
    case.measure('frames_seen', len(frames), '')
    for low, high in SPEED_SPANS:
        check(any(low <= frame <= high for frame in frames), 'no frame from %d to %d was shown' % (low, high))


def check_music(case, recorder, recording, music, music_seconds, intro_start):
    with open(os.path.join(case.work, 'recording.raw'), 'wb') as file:
        recording.tofile(file)
    heard = Heard(recording, decoded(music))
    music_start = recorder.start_time + heard.start / RATE
    case.measure('music_start_after_intro_start', music_start - intro_start)
    case.measure('matching_tenths', heard.matching_share() * 100, '%')
    case.measure('worst_tenth_snr', min(heard.scores), 'dB')
    case.measure('drift', heard.drift / RATE)
    case.measure('loudest_outside_music', heard.outside, '')
    check(abs(music_start - intro_start) <= 0.25, 'the music began %.2f s from the intro' % (music_start - intro_start))
    check(heard.matching_share() >= 0.95, 'only %.0f%% of the music came out as decoded' % (heard.matching_share() * 100))
    check(abs(heard.drift) <= MAX_DRIFT_FRAMES, 'the music drifted by %.3f s' % (heard.drift / RATE))
    check(heard.outside <= SILENCE, 'sound outside the music (level %d): not played once' % heard.outside)
    heard_after = (len(recording) // CHANNELS - heard.end) / RATE
    check(heard_after >= 5, 'the recording ends %.1f s after the music: too soon to show it played once' % heard_after)


def window_and_full_screen(case):
    """1024x768: full screen letterboxed at 640:350 and centred on black;
    Alt+Enter to a window (the picture exact at its own size) and back; a
    user resize reshaped to the aspect; closing the window ends it. No
    sound server: the music goes to miniaudio's silent backend."""
    width, height = 1024, 768
    screen = case.screen(width, height, WHITE_ROOT)
    program = case.program(screen.name, case.trimmed_music(12)).start()
    try:
        full_picture = case.pages.image('intro-6')
        wait_for_cube(screen, program)
        check_letterbox(screen.screenshot(), full_picture, ('red', 'green'))
        wait_for_motion(screen, program)
        screen.xdotool('mousemove', '20', '20')
        window = screen.program_window()

        screen.key('alt+Return')
        expect_geometry(screen, window, (0, 0, PAGE_WIDTH, 400), 'a window after Alt+Enter')
        time.sleep(0.3)
        picture = screen.screenshot().crop(0, 25, PAGE_WIDTH, PAGE_HEIGHT)
        check((frame_number(case.names_on_screen(screen, picture)) or 0) > 1,
              'the window does not show an animation frame exactly')

        screen.xdotool('windowsize', str(window), '800', '300')
        expect_geometry(screen, window, (0, 0, 800, 438), 'the window after a resize to 800x300')

        screen.key('alt+Return')
        expect_geometry(screen, window, (0, 0, width, height), 'full screen after a second Alt+Enter')
        time.sleep(0.3)
        check(program.running(), 'Alt+Enter ended the program')
        check_letterbox(screen.screenshot(), full_picture, ('red',))

        requested = screen.close_window(window)
        case.expect_quick_end(program, requested, 'window_close')
        case.expect_quiet_stderr(program)
    finally:
        program.kill()
        screen.stop()


def wait_for_cube(screen, program, timeout=15):
    """Waits for a picture with the title and both faces of the cube."""
    deadline = time.monotonic() + timeout
    while True:
        check(time.monotonic() < deadline, 'the title and the cube were not shown within %.0f s' % timeout)
        check(program.running(), 'the program ended before it showed the cube')
        image = screen.screenshot()
        cube = image.bounding_box('green')
        if image.bounding_box('red') and cube and cube[3] - cube[1] > 300:
            return
        time.sleep(0.05)


def wait_for_motion(screen, program, timeout=15):
    """Waits until the picture changes between three screenshots in a row,
    50 ms apart: the cube is turning (the intro changes once a second)."""
    deadline = time.monotonic() + timeout
    last, changes = screen.screenshot().crc(), 0
    while changes < 3:
        check(time.monotonic() < deadline, 'the picture did not move within %.0f s' % timeout)
        check(program.running(), 'the program ended before its animation')
        time.sleep(0.05)
        now = screen.screenshot().crc()
        changes = changes + 1 if now != last else 0
        last = now


def expect_geometry(screen, window, wanted, what, timeout=2):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        geometry = screen.window_geometry(window)
        if geometry == wanted:
            return
        time.sleep(0.05)
    raise Failure('%s: geometry %s, expected %s' % (what, geometry, wanted))


def check_letterbox(image, page, hues):
    """The picture at the largest 640:350 size that fits, centred on black:
    nothing outside it, and the title (red) and the cube (green) where the
    scaled page puts them, give or take the smoothing."""
    scale = min(image.width / PAGE_WIDTH, image.height / PAGE_HEIGHT)
    shown_width, shown_height = round(PAGE_WIDTH * scale), round(PAGE_HEIGHT * scale)
    left, top = (image.width - shown_width) // 2, (image.height - shown_height) // 2
    check(image.is_black_outside(left, top, shown_width, shown_height),
          'something besides black outside the picture at %dx%d+%d+%d' % (shown_width, shown_height, left, top))
    for hue in hues:
        on_page, on_screen = page.bounding_box(hue), image.bounding_box(hue)
        scaled = (left + on_page[0] * scale, top + on_page[1] * scale,
                  left + (on_page[2] + 1) * scale - 1, top + (on_page[3] + 1) * scale - 1)
        check(on_screen and all(abs(got - want) <= 2.5 for got, want in zip(on_screen, scaled)),
              'the %s picture spans %s on screen, expected about %s'
              % (hue, on_screen, tuple(round(value, 1) for value in scaled)))


# Keys that do nothing alone; each lock key twice, to leave it as it was.
LONE_KEYS = ['Shift_L', 'Control_L', 'Alt_L', 'Super_L', 'Caps_Lock', 'Caps_Lock', 'Num_Lock', 'Num_Lock',
             'Scroll_Lock', 'Scroll_Lock', 'Print']


def letter_in_the_intro(case):
    """Modifier and lock keys alone, pressed while "Ky" shows, do nothing:
    the next title step comes. A letter pressed then ends the demo at the
    intro's next key check, a second later, before the following step."""
    screen = case.screen(PAGE_WIDTH, PAGE_HEIGHT, WHITE_ROOT)
    program = case.program(screen.name, None).start()
    try:
        case.wait_for_title_step(screen, program)
        screen.key(*LONE_KEYS)
        case.wait_for(screen, program, 'the next title step', lambda names: 'intro-3' in names, timeout=2)
        pressed = screen.key('x')
        while program.running():
            check('intro-4' not in case.pages.names_of(screen.screenshot()), 'the step after the key was shown')
            time.sleep(0.02)
        code, ended = program.wait(1)
    finally:
        program.kill()
        screen.stop()
    check(code == 0, 'exit code %d after a letter' % code)
    case.measure('key_to_end', ended - pressed)
    check(0.7 <= ended - pressed <= 1.0 + END_LATENCY_LIMIT_S,
          'ended %.3f s after the key, expected at the next key check, a second after the step' % (ended - pressed))
    case.expect_quiet_stderr(program)


def pause_and_letter(case):
    """Pause holds the animation until the next key, Shift+X, which only
    ends the pause; a letter then ends the demo at the end of its frame."""
    screen = case.screen(PAGE_WIDTH, PAGE_HEIGHT, WHITE_ROOT)
    program = case.program(screen.name, None).start()
    try:
        case.wait_for_animation(screen, program)
        screen.key('Pause')
        time.sleep(0.2)
        held = set()
        for _ in range(20):
            held.add(frame_number(case.names_on_screen(screen)))
            time.sleep(0.05)
        check(len(held) == 1 and None not in held, 'the picture went on changing during the pause: %s' % held)
        paused_frame = held.pop()
        screen.key('shift+x')
        time.sleep(0.5)
        check(program.running(), 'the key that ended the pause ended the demo')
        resumed = frame_number(case.names_on_screen(screen))
        check(resumed and resumed > paused_frame + 10, 'the animation did not go on after the pause')
        case.measure('paused_at_frame', paused_frame, '')
        pressed = screen.key('x')
        case.expect_quick_end(program, pressed, 'letter_in_animation')
        case.expect_quiet_stderr(program)
    finally:
        program.kill()
        screen.stop()


def ended_in_silence(case, music, prepare, keys, what):
    """Runs the program with the sound server and `music` beside it; after
    `prepare`, `keys` must end it at once, quietly, and no sound may have
    reached the device."""
    screen = case.screen(PAGE_WIDTH, PAGE_HEIGHT, WHITE_ROOT)
    sound = SoundServer()
    program = case.program(screen.name, music, sound.folder)
    try:
        recorder = sound.record()
        program.start()
        prepare(screen, program)
        requested = screen.key(keys)
        case.expect_quick_end(program, requested, what)
        time.sleep(0.3)
        recording = recorder.stop()
    finally:
        program.kill()
        sound.stop()
        screen.stop()
    case.expect_quiet_stderr(program)
    level = loudest(recording)
    check(level <= SILENCE, 'sound reached the device (level %d)' % level)


def intro_on_time(case, screen, program):
    shown = case.wait_for_title_step(screen, program)
    case.measure('start_to_title', shown - program.started)
    check(shown - program.started <= INTRO_TITLE_STEP_S + 1, 'the intro was late without music')


def alt_f4_without_music(case):
    """No music file: a silent demo that runs as usual; Alt+F4 ends it at
    once."""
    ended_in_silence(case, None, lambda screen, program: intro_on_time(case, screen, program), 'alt+F4', 'alt_f4')


def ctrl_break_with_bad_music(case):
    """A text file named kydemo.ogg: a silent demo that runs as usual;
    Pause holds the intro past its next step, and Ctrl+Break ends the demo
    at once, paused as it is."""
    def pause(screen, program):
        intro_on_time(case, screen, program)
        screen.key('Pause')
        held_until = time.monotonic() + 1.3
        while time.monotonic() < held_until:
            check('intro-3' not in case.pages.names_of(screen.screenshot()), 'the pause did not hold the intro')
            time.sleep(0.05)
    ended_in_silence(case, Case.text_music, pause, 'ctrl+Pause', 'ctrl_break')


def alt_f4_while_decoding(case):
    """A long music file: Alt+F4 while the program decodes it ends the
    program at once; the silence shows that the music never started."""
    def window_shown(screen, program):
        case.wait_for(screen, program, 'the window', lambda names: 'intro-1' in names, timeout=2)
        case.measure('key_after_start', time.monotonic() - program.started)
    ended_in_silence(case, case.music(LONG_MUSIC), window_shown, 'alt+F4', 'alt_f4_while_decoding')


def no_display(case):
    """Without a display, or on one without OpenGL, the program ends with
    exit code 1 and says why."""
    def run_on(display, what, wanted):
        program = case.program(display, None).start()
        code, _ = program.wait(10)
        check(code == 1, 'exit code %d %s' % (code, what))
        text = program.stderr()
        check(text.startswith('kydemo: ') and wanted in text, 'unclear message %s: %r' % (what, text))

    run_on(None, 'without DISPLAY', 'failed to open display')
    run_on(':%d' % case.option('display')[0], 'with no X server on the display', 'failed to open display')
    screen = case.screen(PAGE_WIDTH, PAGE_HEIGHT, WHITE_ROOT, '-extension', 'GLX')
    try:
        run_on(screen.name, 'on a display without GLX', 'GLX')
    finally:
        screen.stop()


# --- runs ended at chosen moments -------------------------------------------

class Action:
    """A step of a run: xdotool's arguments, or closing the window (none).
    One in the background is timed from its first key, so that the end is
    seen while its keys still come; any other from once it was sent."""

    def __init__(self, xdotool=None, in_background=False):
        self.xdotool, self.in_background = xdotool, in_background

    def start(self, screen, window):
        """Returns the moment of the request and the process left running."""
        if self.in_background:
            return time.monotonic(), screen.xdotool_in_background(*self.xdotool)
        if self.xdotool is None:
            return screen.close_window(window), None
        screen.xdotool(*self.xdotool)
        return time.monotonic(), None


CLOSE = Action()


def press(key):
    return Action(['key', '--delay', '0', key])


def flood(count):
    """`count` letters within a second."""
    letters = [chr(ord('a') + k % 26) for k in range(count)]
    return Action(['key', '--delay', str(1000 // count)] + letters, in_background=True)


def hold(seconds):
    """The letter x held down, repeating, for `seconds`."""
    return Action(['keydown', 'x', 'sleep', str(seconds), 'keyup', 'x'], in_background=True)


class EndsSoon:
    """The end comes within `limit` seconds of the last step's request."""
    hang_limit = 60

    def __init__(self, limit=END_LATENCY_LIMIT_S):
        self.limit = limit

    def check(self, case, program, shown, requested):
        took = program.ended - requested
        case.measure('end_after_request', took)
        check(took <= self.limit,
              'ended %.0f ms after the request, more than %.0f ms' % (took * 1000, self.limit * 1000))


class EndsAt:
    """The end comes at the key check, or the end of the run, `seconds`
    after the program began: not before that moment counted from the start,
    nor later than the end's allowance after it counted from the window's
    appearance."""
    hang_limit = 90

    def __init__(self, seconds):
        self.seconds = seconds

    def check(self, case, program, shown, requested):
        early = program.ended - program.started - self.seconds
        late = program.ended - shown - self.seconds
        case.measure('end_after_its_moment', early)
        case.measure('window_after_start', shown - program.started)
        check(early >= 0, 'ended %.0f ms before its moment' % (-early * 1000))
        check(late <= END_LATENCY_LIMIT_S, 'ended %.0f ms after its moment' % (late * 1000))


class Moment:
    """A run with `music` beside the program (see Case.music), `steps` of
    (seconds after the window appeared, action), and the end `expected`;
    as `user` with a music file that it cannot read, if given."""

    def __init__(self, music, expected, *steps, user=None):
        self.music, self.expected, self.steps, self.user = music, expected, steps, user


# For a key seen only at a later key check, the check's moment after the
# start, which needs a run without music: the intro then begins at once,
# with checks at 2, 3, 4 and 8 s, and the credits from 33.13 s with checks
# at 33.13, 35.13 and 37.13 s; the end comes at 42.13 s.
MOMENTS = {
    'end_while_decoding_by_altf4': Moment(LONG_MUSIC, EndsSoon(), (0.05, press('alt+F4'))),
    'end_while_decoding_by_closing': Moment(LONG_MUSIC, EndsSoon(), (0.3, CLOSE)),
    'end_in_first_wait_by_altf4': Moment(DEFAULT_MUSIC, EndsSoon(), (1, press('alt+F4'))),
    'end_in_first_wait_by_key': Moment(None, EndsAt(2), (0.5, press('x'))),
    'end_in_title_wait_by_key': Moment(None, EndsAt(4), (3.3, press('Escape'))),
    'end_in_title_wait_by_closing': Moment(DEFAULT_MUSIC, EndsSoon(), (2.5, CLOSE)),
    'end_in_cube_waits_by_key_at_frame_1': Moment(None, EndsAt(8), (5, press('Return'))),
    'end_in_cube_waits_by_closing': Moment(DEFAULT_MUSIC, EndsSoon(), (6.5, CLOSE)),
    'end_in_animation_by_key': Moment(DEFAULT_MUSIC, EndsSoon(), (12, press('x'))),
    'end_in_animation_by_extended_key': Moment(DEFAULT_MUSIC, EndsSoon(), (16, press('F1'))),
    'end_in_animation_by_altf4': Moment(DEFAULT_MUSIC, EndsSoon(), (20, press('alt+F4'))),
    'end_in_animation_by_closing': Moment(DEFAULT_MUSIC, EndsSoon(), (25, CLOSE)),
    'end_in_pause_by_altf4': Moment(DEFAULT_MUSIC, EndsSoon(), (10, press('Pause')), (11, press('alt+F4'))),
    'end_in_pause_by_closing': Moment(DEFAULT_MUSIC, EndsSoon(), (10, press('Pause')), (11, CLOSE)),
    'end_after_pause_by_key': Moment(DEFAULT_MUSIC, EndsSoon(), (10, press('Pause')), (11, press('x')),
                                     (12, press('y'))),
    'end_in_credits_by_altf4': Moment(DEFAULT_MUSIC, EndsSoon(), (34, press('alt+F4'))),
    'end_in_credits_by_closing': Moment(DEFAULT_MUSIC, EndsSoon(), (38, CLOSE)),
    'end_in_credits_by_key': Moment(None, EndsAt(35.133), (34, press('x'))),
    'end_of_credits_unchecked_key': Moment(None, EndsAt(42.133), (40, press('x'))),
    'end_of_whole_run_with_crafted_music': Moment('huge-comment-count', EndsAt(42.133)),
    'silent_run_with_music_cut_short': Moment('cut-mid-stream', EndsSoon(), (10, press('x'))),
    'key_flood_in_intro': Moment(None, EndsAt(2), (0.3, flood(200))),
    'key_flood_in_animation': Moment(DEFAULT_MUSIC, EndsSoon(), (12, flood(200))),
    'held_key_in_intro': Moment(None, EndsAt(2), (0.5, hold(1.2))),
    'silent_run_with_unreadable_music_as_nobody': Moment(DEFAULT_MUSIC, EndsSoon(), (10, press('x')),
                                                         user='nobody'),
}

# A checked build is slower to end.
SANITIZED_MOMENTS = {
    'sanitized_run_ended_by_a_key': Moment(DEFAULT_MUSIC, EndsSoon(3.0), (12, press('x'))),
}


def ended_at_a_moment(case, row):
    """An 800x600 screen without a window manager, the program with the
    row's music, its steps at their moments: the program ends as expected,
    with exit code 0 and nothing on stderr."""
    screen = case.screen(800, 600)
    program = case.program(screen.name, case.music(row.music), user=row.user).start()
    actors, requested = [], None
    try:
        window, shown = wait_for_window(screen, program)
        for seconds, action in row.steps:
            for actor in actors:
                check(actor.wait() == 0, 'a step before the one at %g s failed' % seconds)
            time.sleep(max(0, shown + seconds - time.monotonic()))
            check(program.running(), 'the program ended before the step at %g s' % seconds)
            requested, actor = action.start(screen, window)
            actors += [actor] if actor else []
        code, _ = program.wait(row.expected.hang_limit)
    finally:
        for actor in actors:
            actor.kill()
            actor.wait()
        program.kill()
        screen.stop()
    check(code == 0, 'exit code %d' % code)
    case.expect_quiet_stderr(program)
    row.expected.check(case, program, shown, requested)


def wait_for_window(screen, program, timeout=30):
    """The program's window once it is shown, and the moment it was seen."""
    while True:
        window = screen.visible_program_window()
        if window is not None:
            return window, time.monotonic()
        check(program.running(), 'the program ended, exit code %s, before its window appeared'
              % program.process.returncode)
        check(time.monotonic() - program.started < timeout, 'no window after %d s' % timeout)
        time.sleep(0.01)


# --- the Windows program under wine -----------------------------------------

# The intro's pictures after its first, blank page, which is the black root
# as well.
WINE_INTRO = ['intro-%d' % k for k in range(2, 7)]


class IntroWatch:
    """Screenshots of the program under wine compared exactly with the
    intro's pictures. A failure names the pictures seen, in order, 'none'
    for a screen that is none of them."""

    def __init__(self, case, screen, program):
        self.screen, self.program = screen, program
        self.pictures = {name: case.pages.image(name).rgb for name in WINE_INTRO}
        self.seen = []

    def shown(self):
        rgb = self.screen.screenshot().rgb
        name = next((name for name, picture in self.pictures.items() if picture == rgb), 'none')
        if self.seen[-1:] != [name]:
            self.seen.append(name)
        return name

    def check(self, condition, message):
        check(condition, '%s (pictures seen: %s)' % (message, ' '.join(self.seen)))

    def await_picture(self, name, not_before=None, timeout=30):
        """Waits until the screen shows `name`; fails if `not_before` comes
        first."""
        deadline = time.monotonic() + timeout
        while True:
            shown = self.shown()
            if shown == name:
                return
            self.check(shown != not_before, '%s came before %s' % (not_before, name))
            self.check(self.program.running(), 'the program ended before showing %s' % name)
            self.check(time.monotonic() < deadline, '%s never came' % name)
            time.sleep(0.05)

    def expect_end(self, not_after=None, timeout=30):
        """Waits for the end, with exit code 0 and no output; fails if
        `not_after` is shown meanwhile."""
        deadline = time.monotonic() + timeout
        while self.program.running():
            self.check(not_after is None or self.shown() != not_after,
                       '%s came after the end was asked for' % not_after)
            self.check(time.monotonic() < deadline, 'the program did not end')
            time.sleep(0.02)
        code, _ = self.program.wait(1)
        output = self.program.output()
        self.check(code == 0, 'exit code %d; output: %s' % (code, output))
        self.check(output == '', 'unexpected output: %s' % output)


def under_wine(case, music, steps):
    """Runs the program under wine on a 640x350 X server of its own, with
    `music`, and its sound going into a file; `steps(watch)` drives it and
    sees it end. Returns the bytes that reached the sound device."""
    wine = case.wine
    check(wine, 'this case needs --wine')
    wine.make_prefix()
    sound_file = os.path.join(case.work, 'sound.raw')
    wine.sound_into(sound_file)
    screen = case.screen(PAGE_WIDTH, PAGE_HEIGHT, BLACK_ROOT)
    program = case.program(screen.name, music).start()
    try:
        steps(IntroWatch(case, screen, program))
    finally:
        program.kill()
        wine.stop()
        screen.stop()
    if not os.path.exists(sound_file):
        return b''
    with open(sound_file, 'rb') as sound:
        return sound.read()


def windows_shows_intro_with_music(case):
    """Every intro picture in order, and the music plays."""
    def steps(watch):
        for name in WINE_INTRO:
            watch.await_picture(name)
        watch.screen.key('ctrl+Break')
        watch.expect_end()
    sound = under_wine(case, case.music(DEFAULT_MUSIC), steps)
    check(sound.count(0) < len(sound), 'no music was played')


def windows_runs_silent_without_music_and_ends_on_key(case):
    """Without the music: the pictures as usual, a sound device that plays
    only silence; a key ends it."""
    def steps(watch):
        watch.await_picture('intro-2')
        watch.await_picture('intro-3')
        watch.screen.key('x')
        watch.expect_end()
    sound = under_wine(case, None, steps)
    check(sound, 'no sound device was opened')
    check(sound.count(0) == len(sound), 'something was played without a music file')


def windows_ends_at_once(case, row):
    """The keys `row` (or, for none, closing the window as Windows' taskkill
    does), pressed as the intro shows its third picture, end the program
    before the next one."""
    def steps(watch):
        watch.await_picture('intro-4')
        if row is None:
            case.wine.close_program(watch.screen.name, watch.program)
        else:
            watch.screen.key(row)
        watch.expect_end(not_after='intro-5')
    under_wine(case, case.music(DEFAULT_MUSIC), steps)


WINDOWS_ENDS = {
    'windows_ends_at_once_on_window_close': None,
    'windows_ends_at_once_on_alt_f4': 'alt+F4',
    'windows_ends_at_once_on_ctrl_break': 'ctrl+Break',
}


def windows_pause_holds_until_next_key(case):
    """Pause holds the picture; the next key only ends the pause."""
    def steps(watch):
        watch.await_picture('intro-2')
        watch.screen.key('Pause')
        time.sleep(2.5)
        watch.check(watch.shown() == 'intro-2', 'the picture changed during the pause')
        # Taken as the end of the pause only: a buffered key would end the
        # program before intro-3.
        watch.screen.key('x')
        watch.await_picture('intro-3', not_before='intro-4')
        watch.screen.key('ctrl+Break')
        watch.expect_end(not_after='intro-4')
    under_wine(case, case.music(DEFAULT_MUSIC), steps)


def wine_prefix(case):
    """Makes the wine prefix that the Windows cases share."""
    check(case.wine, 'this case needs --wine')
    case.wine.make_prefix()


# --- running a case ---------------------------------------------------------

def named(functions):
    return [(function.__name__, function) for function in functions]


def rows(run_row, table):
    return [(name, functools.partial(run_row, row=row)) for name, row in table.items()]


GROUPS = {
    'e2e': named([whole_run, window_and_full_screen, pause_and_letter, letter_in_the_intro, alt_f4_without_music,
                  ctrl_break_with_bad_music, alt_f4_while_decoding, no_display]),
    'reliability': rows(ended_at_a_moment, MOMENTS),
    'sanitize': rows(ended_at_a_moment, SANITIZED_MOMENTS),
    'windows': named([windows_shows_intro_with_music, windows_runs_silent_without_music_and_ends_on_key])
               + rows(windows_ends_at_once, WINDOWS_ENDS) + named([windows_pause_holds_until_next_key]),
    'setup': named([wine_prefix]),
}
CASES = {name: run_case for cases in GROUPS.values() for name, run_case in cases}


def displays(text):
    """N, or N-M for the first free one of those."""
    first, _, last = text.partition('-')
    return list(range(int(first), int(last or first) + 1))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('case', nargs='?', choices=sorted(CASES))
    parser.add_argument('--list', choices=sorted(GROUPS), help='name the cases of a group, one a line')
    parser.add_argument('--program', help='the program to run')
    parser.add_argument('--pages', help="kydemo_expected_pages' output folder")
    parser.add_argument('--music', help='the default music')
    parser.add_argument('--long-music', help='music long enough to take seconds to decode')
    parser.add_argument('--music-cases', help="make_music_cases' output folder")
    parser.add_argument('--display', type=displays, help='X display number N, or the first free of N-M')
    parser.add_argument('--preload', help='a library to preload into the program alone')
    parser.add_argument('--wine', metavar='FOLDER', help='run --program under wine, with its prefix in FOLDER')
    parser.add_argument('--keep', action='store_true', help='keep the work folder')
    arguments = parser.parse_args()
    if arguments.list:
        print('\n'.join(name for name, _ in GROUPS[arguments.list]))
        return 0
    if not arguments.case:
        parser.error('name a case or --list a group')
    work = tempfile.mkdtemp(prefix='kydemo-e2e-%s-' % arguments.case)
    case = Case(arguments, work)
    try:
        CASES[arguments.case](case)
    except Failure as failure:
        print('FAIL %s: %s' % (arguments.case, failure))
        print('measured: ' + ' '.join(case.measured))
        for program in case.programs:
            output = program.output() if program.process else ''
            if output:
                print('--- output of %s:\n%s' % (program.executable, output[:4000]))
        print('work folder kept: ' + work)
        return 1
    print('ok %s: %s' % (arguments.case, ' '.join(case.measured)))
    if not arguments.keep:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == '__main__':
    sys.exit(main())
