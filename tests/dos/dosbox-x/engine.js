// node engine.js FOLDER BATCH [SECTION.KEY=VALUE...]
//
// Runs the batch file BATCH in DOSBox-X (the WebAssembly build of the npm package
// `emulators`, found through NODE_PATH), headless, with the files of FOLDER as drive C:,
// dosbox-x.conf beside this file and the settings given (for example dos.ver=2.11,
// cpu.cputype=286). When the batch has ended, every file of drive C: is written back to
// FOLDER, and dosbox-x.log there holds the console text and the engine's messages.
//
// Exit status: 0 the batch ran to its end; 3 the engine itself crashed (a WebAssembly trap
// in DOSBox-X's own code; the caller may try the launch again); 124 time-out (the batch did
// not end within RIG_DOS_TIMEOUT seconds, 120 by default); 1 anything else.
"use strict";

const fs = require("fs");
const path = require("path");

const ENGINE_CRASH = 3;
const TIME_OUT = 124;
// The batch's end is seen by this file appearing on drive C:: EXIT ends DOSBox-X's shell
// but not the engine.
const MARKER = "ENGINE.END";

const [folder, batch, ...settings] = process.argv.slice(2);
if (!folder || !batch) {
    console.error("usage: node engine.js FOLDER BATCH [SECTION.KEY=VALUE...]");
    process.exit(1);
}
const timeoutSeconds = Number(process.env.RIG_DOS_TIMEOUT || 120);
const logFile = fs.createWriteStream(path.join(folder, "dosbox-x.log"));
// A program that loops on a fault makes the engine log a line each time: the log is cut.
const LOG_LIMIT = 1 << 20;
let logged = 0;
const log = {
    write(text) {
        if (logged >= LOG_LIMIT) return;
        logged += text.length;
        logFile.write(logged < LOG_LIMIT ? text : text + "\n[the log is cut here]\n");
    },
    end: (done) => logFile.end(done),
};

function finish(status, message) {
    if (message) {
        console.error(message);
        log.write(message + "\n");
    }
    log.end(() => process.exit(status));
}

// The engine's one crash met so far: while a program ends, DOS closes its files, and closing
// a file that was written looks up its date; if the engine yields to JavaScript there (as it
// does now and then to keep timers running), resuming calls through a null function pointer
// (RuntimeError in DOS_CloseFile under DOS_Terminate, about one program in four that ends
// with a written file on handle 2). The yield is an asyncify sleep, requested through
// Module.sync_sleep: while those frames are on the stack it wakes at once, so that nothing
// is unwound. The frames are named by the engine's symbol map.
const GUARDED_FRAMES = ["LocalFile::Close()", "LocalFile::UpdateLocalDateTime()"];

function guardedFrameNames(dist) {
    const symbols = fs.readFileSync(path.join(dist, "wdosbox-x.js.symbols"), "utf8");
    const names = [];
    for (const line of symbols.split("\n")) {
        const colon = line.indexOf(":");
        if (GUARDED_FRAMES.includes(line.slice(colon + 1))) names.push(`wasm-function[${line.slice(0, colon)}]`);
    }
    if (names.length !== GUARDED_FRAMES.length) throw new Error("the engine's symbol map does not name the guarded frames");
    return names.concat(GUARDED_FRAMES);
}

function insideGuardedFrame(frames) {
    const limit = Error.stackTraceLimit;
    Error.stackTraceLimit = 200;
    const stack = new Error().stack;
    Error.stackTraceLimit = limit;
    return frames.some((frame) => stack.includes(frame));
}

// The module object the engine is instantiated with becomes its Module: its sync_sleep is
// wrapped as the engine sets it, before the first program runs.
async function guardSleeps(emulators, dist) {
    const frames = guardedFrameNames(dist);
    const engine = await (await emulators.wasmModules()).dosboxx();
    const instantiate = engine.instantiate.bind(engine);
    engine.instantiate = (module) => {
        let sleep;
        Object.defineProperty(module, "sync_sleep", {
            configurable: true,
            get: () => sleep,
            set: (original) => {
                sleep = (wakeUp) => (insideGuardedFrame(frames) ? wakeUp() : original(wakeUp));
            },
        });
        return instantiate(module);
    };
}

function configuration() {
    let text = fs.readFileSync(path.join(__dirname, "dosbox-x.conf"), "utf8");
    for (const setting of settings) {
        const match = /^(\w+)\.(\w+)=(.*)$/.exec(setting);
        if (!match) throw new Error(`a setting is SECTION.KEY=VALUE, not '${setting}'`);
        text += `[${match[1]}]\n${match[2]}=${match[3]}\n`;
    }
    return text + `[autoexec]\nmount c .\nc:\nCALL ${batch}\nECHO end> ${MARKER}\n`;
}

function driveFiles() {
    return fs.readdirSync(folder)
        .filter((name) => name !== "dosbox-x.log" && fs.statSync(path.join(folder, name)).isFile())
        .map((name) => ({ path: name, contents: new Uint8Array(fs.readFileSync(path.join(folder, name))) }));
}

async function writeBack(ci) {
    const tree = await ci.fsTree();
    for (const node of tree.nodes || []) {
        if (node.nodes !== null || node.name === MARKER) continue;
        fs.writeFileSync(path.join(folder, node.name), await ci.fsReadFile(node.name));
    }
}

async function hasEnded(ci) {
    const tree = await ci.fsTree();
    return (tree.nodes || []).some((node) => node.name === MARKER);
}

function crashed(error) {
    if (error instanceof WebAssembly.RuntimeError) {
        finish(ENGINE_CRASH, `DOSBox-X crashed in its own code: ${error.message}\n${error.stack}`);
    } else {
        finish(1, `DOSBox-X driver failed: ${error && error.stack ? error.stack : error}`);
    }
}
process.on("uncaughtException", crashed);
process.on("unhandledRejection", crashed);

async function main() {
    require("emulators");
    const emulators = global.emulators;
    const dist = path.dirname(require.resolve("emulators"));
    emulators.pathPrefix = dist + "/";
    await guardSleeps(emulators, dist);

    const deadline = Date.now() + timeoutSeconds * 1000;
    const conf = { dosboxConf: configuration(), jsdosConf: { version: emulators.version } };
    const ci = await emulators.dosboxXNode([conf, ...driveFiles()]);
    let stopped = false;
    ci.events().onStdout((text) => log.write(text));
    ci.events().onMessage((kind, ...args) => log.write(`[${kind}] ${args.join(" ")}\n`));
    ci.events().onExit(() => {
        stopped = true;
    });
    for (;;) {
        if (await hasEnded(ci)) break;
        if (stopped) return finish(1, "DOSBox-X stopped before the batch file ended");
        if (Date.now() > deadline) return finish(TIME_OUT, `DOSBox-X: ${batch} did not end within ${timeoutSeconds} s`);
        await new Promise((resolve) => setTimeout(resolve, 100));
    }
    await writeBack(ci);
    // The engine keeps timers of its own: the process ends here rather than when they stop.
    finish(0);
}

main().catch(crashed);
