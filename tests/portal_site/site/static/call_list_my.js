'use strict';
(() => {
    const list = document.getElementById('call_list');
    const moreButton = document.querySelector('button.btn_more');
    const empty = document.getElementById('list_empty');
    const first = JSON.parse(document.getElementById('list_data').textContent);
    const byScroll = first.loading === 'scroll';
    let shown = 0;
    let more = false;
    let loading = false;

    const element = (tag, className, text) => {
        const made = document.createElement(tag);
        if (className) made.className = className;
        if (text !== undefined) made.textContent = text;
        return made;
    };

    // A call handled elsewhere is caught only on the press: the list stays and no form opens.
    const refuseHandled = (event) => {
        event.preventDefault();
        alert('이미 처리된 접수입니다');
    };

    const startWork = (call) => {
        if (call.start_work === 'link') {
            const link = element('a', 'btn_start', 'Start Work');
            link.href = call.href;
            if (call.handled) link.addEventListener('click', refuseHandled);
            return link;
        }
        const button = element('button', 'btn_start', 'Start Work');
        button.type = 'button';
        button.addEventListener('click',
                                call.handled ? refuseHandled : () => { location.href = call.href; });
        return button;
    };

    // Every card has a wrapper of its own, so "Start Work" placed beside the card (in the
    // card's parent) belongs to that card alone.
    const cardOf = {
        dl(call, control) {
            const wrapper = element('div', 'call_item');
            const card = wrapper.appendChild(element('dl', 'call_card'));
            const entries = [['시리얼', call.serial], ['고객', call.customer], ['모델', call.model]];
            if (call.extra) entries.push(['비고', call.extra]);
            for (const [term, text] of entries) {
                card.append(element('dt', '', term), element('dd', '', text));
            }
            if (call.place === 'card') {
                const actions = element('dd', 'call_actions');
                actions.append(control);
                card.append(element('dt', '', '작업'), actions);
            } else {
                wrapper.appendChild(element('div', 'call_actions')).append(control);
            }
            return wrapper;
        },
        article(call, control) {
            const wrapper = element('div', 'call_item');
            const card = wrapper.appendChild(element('article', 'call_card'));
            card.append(element('h2', '', call.serial),
                        element('p', '', `${call.customer} · ${call.model}`));
            if (call.extra) card.append(element('p', '', call.extra));
            const actions = element(call.place === 'card' ? 'p' : 'div', 'call_actions');
            actions.append(control);
            (call.place === 'card' ? card : wrapper).append(actions);
            return wrapper;
        },
        tr(call, control) {
            const wrapper = element('tbody', 'call_item');
            const card = wrapper.appendChild(element('tr', 'call_card'));
            for (const text of [call.serial, call.customer, call.model, call.extra]) {
                card.appendChild(element('td', '', text));
            }
            const cell = card.appendChild(element('td'));
            if (call.place === 'card') {
                cell.append(control);
            } else {
                const actions = wrapper.appendChild(element('tr', 'call_actions')).insertCell();
                actions.colSpan = 5;
                actions.append(control);
            }
            return wrapper;
        },
        li(call, control) {
            const wrapper = element('ul', 'call_item');
            const card = wrapper.appendChild(element('li', 'call_card'));
            // Spaces between the parts keep the serial a word of its own in the card's text.
            const parts = [element('strong', '', call.serial), element('span', '', call.customer),
                           element('span', '', call.model)];
            if (call.extra) parts.push(element('span', '', call.extra));
            for (const part of parts) card.append(part, ' ');
            if (call.place === 'card') {
                card.append(control);
            } else {
                wrapper.appendChild(element('li', 'call_actions')).append(control);
            }
            return wrapper;
        },
    };

    // Row cards that follow each other share one table.
    const tableForRows = () => {
        const last = list.lastElementChild;
        if (last && last.tagName === 'TABLE') return last;
        const table = list.appendChild(element('table', 'call_table'));
        const head = table.createTHead().insertRow();
        for (const title of ['시리얼', '고객', '모델', '비고', '작업']) {
            head.appendChild(element('th', '', title));
        }
        return table;
    };

    const show = (page) => {
        for (const call of page.calls) {
            const wrapper = cardOf[call.card](call, startWork(call));
            (call.card === 'tr' ? tableForRows() : list).appendChild(wrapper);
        }
        shown += page.calls.length;
        more = page.more;
        moreButton.hidden = byScroll || !more;
        empty.hidden = shown > 0 || more;
    };

    const loadMore = async () => {
        if (loading || !more) return;
        loading = true;
        try {
            const response = await fetch(`/app/call_list_my_data.php?offset=${shown}`);
            if (response.ok) show(await response.json());
        } finally {
            loading = false;
        }
    };

    moreButton.addEventListener('click', loadMore);
    if (byScroll) {
        // The wheel and the keys count too: a short list cannot scroll, yet has more to show.
        const atEnd = () => window.scrollY + window.innerHeight >=
                            document.documentElement.scrollHeight - 100;
        window.addEventListener('scroll', () => { if (atEnd()) loadMore(); });
        window.addEventListener('wheel', (event) => {
            if (event.deltaY > 0 && atEnd()) loadMore();
        });
        window.addEventListener('keydown', (event) => {
            if (['PageDown', 'End', 'ArrowDown', ' '].includes(event.key) && atEnd()) loadMore();
        });
    }
    show(first);
})();
