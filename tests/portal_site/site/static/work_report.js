'use strict';
(() => {
    const form = document.getElementById('work_report');
    const status = document.getElementById('form_status');
    const signBox = form.querySelector('.sign_box');
    // The page's own script knows a field the portal renamed by its new name.
    const {renamedFrom, renamedTo} = form.dataset;
    const field = (name) => form.elements.namedItem(name === renamedFrom ? renamedTo : name);

    if (document.body.classList.contains('option_values_only')) {
        for (const select of form.querySelectorAll('select')) {
            [...select.options].filter((o) => o.value).forEach((option, i) => {
                option.text = `${String(i + 1).padStart(2, '0')}. ${option.value}`;
            });
        }
    }

    const missing = document.body.dataset.missingOption;
    if (missing) {
        for (const option of form.querySelectorAll('select option')) {
            if (option.value === missing) option.remove();
        }
    }

    // A portal that renamed a field fills it itself, with a time of its own.
    if (renamedFrom && field(renamedFrom)) field(renamedFrom).value = '03:26';

    const minutes = (text) => {
        const match = /^(\d{1,2}):(\d{2})$/.exec(text.trim());
        return match ? Number(match[1]) * 60 + Number(match[2]) : null;
    };

    document.getElementById('btn_auto_calc').addEventListener('click', () => {
        const start = minutes(field('arr_time').value);
        const end = minutes(field('job_fin_time').value);
        if (start === null || end === null) {
            status.textContent = '작업시작과 작업완료를 시:분으로 입력하세요.';
            return;
        }
        field('pur_job_time').value = String((end - start + 1440) % 1440);
    });

    signBox.querySelector('.btn_text').addEventListener('click', () => {
        signBox.classList.add('text_mode');
        field('sign_mode').value = 'text';
    });

    // The first save of a portal whose connection drops goes where the connection is reset.
    let resetOrigin = form.dataset.resetSave;
    const originFor = (kind) => {
        if (kind !== 'save') return '';
        const origin = resetOrigin;
        resetOrigin = '';
        return origin;
    };

    // A request that fails shows on the page, and in an alert only when the answer asks for one.
    const send = async (kind) => {
        try {
            const address = `${originFor(kind)}/app/work_report_${kind}.php?no=${form.dataset.callNo}`;
            const response = await fetch(address, {method: 'POST', body: new FormData(form)});
            if (response.ok) return await response.json();
            status.textContent = `전송 실패 (HTTP ${response.status})`;
            const refusal = await response.json().catch(() => ({}));
            if (refusal.alert) alert(refusal.alert);
        } catch (error) {
            status.textContent = `전송 실패 (${error})`;
        }
        return null;
    };

    // A portal that hangs: the page waits for a save that never answers, and nothing else on it
    // runs meanwhile.
    const sendAndHang = () => {
        const request = new XMLHttpRequest();
        request.open('POST', `/app/work_report_save.php?no=${form.dataset.callNo}`, false);
        try {
            request.send(new FormData(form));
        } catch (error) {
            status.textContent = `전송 실패 (${error})`;
        }
    };

    document.getElementById('btn_submit').addEventListener('click', async () => {
        if (document.body.classList.contains('save_hangs')) return sendAndHang();
        const answer = await send('save');
        if (answer && answer.alert) alert(answer.alert);
    });

    // A page busy with its script after the press, as a slow portal's is; like many, it has no
    // guard against a second press meanwhile.
    const busyFor = (ms) => {
        const until = Date.now() + ms;
        while (Date.now() < until) { /* the page's script holds the page */ }
    };

    const completeButton = document.getElementById('btn_close');
    completeButton.addEventListener('click', async () => {
        const asks = !document.body.classList.contains('complete_silent');
        if (asks && !confirm('작업을 완료 처리하시겠습니까?')) return;
        const sent = send('complete');
        busyFor(Number(completeButton.dataset.busyMs) || 0);
        const answer = await sent;
        if (!answer) return;
        if (answer.alert) alert(answer.alert);
        location.href = '/app/call_list_my.php';
    });

    const notice = document.querySelector('.layer.notice');
    notice.querySelector('.layer_close').addEventListener('click', () => notice.remove());

    form.addEventListener('submit', (event) => event.preventDefault());
})();
